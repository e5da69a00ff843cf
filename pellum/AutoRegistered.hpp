#pragma once
// Registry of the live objects of a class: every instance built through the
// registry's constructor gets a small integer id (variables display it, the
// propagator indexes its tables with it) and is listed until it is destroyed.

#include <cstddef>
#include <iostream>
#include <iterator>
#include <set>

namespace pellum {

template <class T>
class AutoRegistered {
    // The set holds registry parts: while a base constructor runs, the object
    // is not yet a T, so it cannot be listed as one. Live instances are whole
    // T objects, which the iterator hands out.
    using Entries = std::set<AutoRegistered*>;

public:
    class instance_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;

        instance_iterator() = default;
        explicit instance_iterator(typename Entries::const_iterator at) : _at(at) {}
        T* operator*() const { return static_cast<T*>(*_at); }
        instance_iterator& operator++() { ++_at; return *this; }
        instance_iterator operator++(int) { instance_iterator old = *this; ++_at; return old; }
        instance_iterator& operator--() { --_at; return *this; }
        instance_iterator operator--(int) { instance_iterator old = *this; --_at; return old; }
        bool operator==(instance_iterator const&) const = default;

    private:
        typename Entries::const_iterator _at;
    };

    virtual ~AutoRegistered()
    {
        auto entry = _instances.find(this);
        if (entry == _instances.end()) {
            // A copy: it took the original's id but was never listed.
            std::cout << "Unexpected instance of AutoRegistered" << std::endl;
            return;
        }
        _instances.erase(entry);
    }

    int registration_id() const { return _number; }
    static instance_iterator first_instance() { return instance_iterator(_instances.begin()); }
    static instance_iterator last_instance() { return instance_iterator(_instances.end()); }
    static std::size_t number_of_instances() { return _instances.size(); }

    // The source of ids. Ids are never handed out again, so a table indexed
    // by them never mixes up a destroyed object with a new one.
    static inline int next_id = 0;

protected:
    AutoRegistered() : _number(next_id++) { _instances.insert(this); }
    // A copy keeps the original's id and is not registered.
    AutoRegistered(AutoRegistered const&) = default;
    AutoRegistered& operator=(AutoRegistered const&) = default;

private:
    int _number;
    static inline Entries _instances;
};

}  // namespace pellum
