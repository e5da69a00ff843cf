// Expression trees, their labelled twin and constraints: display formats,
// ownership, the visitor protocol, and the object registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pellum/LabelledRealExpression.hpp"
#include "pellum/RealConstraint.hpp"
#include "pellum/RealExpression.hpp"

namespace pellum {
namespace {

// Asks nothing of Node but a display member that takes a stream, so plain nodes, labelled nodes
// and constraints all go through it.
template <class Node>
std::string shown(Node const& e)
{
    std::ostringstream text;
    e.display(text);
    return text.str();
}

struct DisplayCase {
    char const* expected;
    // The declared return type lets lambdas that return different node classes share one table.
    // The caller receives a raw pointer and has to free it, unless it is one of the two variables
    // passed in.
    std::function<RealExpression*(RealVariable*, RealVariable*)> build;
};

TEST(RealExpressionDisplay, FormatsOfEveryNodeKind)
{
    RealVariable x("x", RealInterval(1.0, 2.0)), y("y");
    // Operands are put in parentheses even when they are leaves, so no precedence rules are
    // involved, while constants and variables standing alone have none. Whole constants print
    // without a decimal point: 3, not 3.0.
    std::vector<DisplayCase> const cases = {
        {"2.5", [](auto, auto) { return new RealConstant(2.5); }},
        {"[1, 2]", [](auto, auto) { return new RealIntervalConstant(RealInterval(1.0, 2.0)); }},
        {"x", [](auto x, auto) { return x; }},
        {"+(x)", [](auto x, auto) { return new RealUnaryPlus(x); }},
        {"-(x)", [](auto x, auto) { return new RealUnaryMinus(x); }},
        {"log(x)", [](auto x, auto) { return new RealUnaryLog(x); }},
        {"exp(x)", [](auto x, auto) { return new RealUnaryExp(x); }},
        {"sqr(x)", [](auto x, auto) { return new RealUnarySqr(x); }},
        {"sqrt(x)", [](auto x, auto) { return new RealUnarySqrt(x); }},
        {"cos(x)", [](auto x, auto) { return new RealUnaryCos(x); }},
        {"sin(x)", [](auto x, auto) { return new RealUnarySin(x); }},
        {"tan(x)", [](auto x, auto) { return new RealUnaryTan(x); }},
        {"acos(x)", [](auto x, auto) { return new RealUnaryACos(x); }},
        {"asin(x)", [](auto x, auto) { return new RealUnaryASin(x); }},
        {"atan(x)", [](auto x, auto) { return new RealUnaryATan(x); }},
        {"(x)+(y)", [](auto x, auto y) { return new RealBinaryPlus(x, y); }},
        {"(x)-(y)", [](auto x, auto y) { return new RealBinaryMinus(x, y); }},
        {"(x)*(y)", [](auto x, auto y) { return new RealBinaryTimes(x, y); }},
        {"(x)/(y)", [](auto x, auto y) { return new RealBinaryDiv(x, y); }},
        {"(x)pow(3)", [](auto x, auto) { return new RealBinaryPow(x, new RealConstant(3)); }},
        {"(x)nthRoot(2)", [](auto x, auto) { return new RealBinaryNthRoot(x, new RealConstant(2)); }},
        {"exp((sqr(x))-((y)*(0.5)))",
         [](auto x, auto y) { return new RealUnaryExp(new RealBinaryMinus(new RealUnarySqr(x), new RealBinaryTimes(y, new RealConstant(0.5)))); }},
    };
    for (DisplayCase const& c : cases) {
        RealExpression* e = c.build(&x, &y);
        EXPECT_EQ(shown(*e), c.expected);
        // The case "x" returns the address of the local variable itself, which must not be
        // deleted. isRemovable is false for variables, and for the other cases one delete frees
        // the whole tree.
        if (e->isRemovable()) delete e;
    }
}

TEST(RealExpressionDisplay, UnnamedVariableShowsIdAndDomain)
{
    RealVariable v(RealInterval(1.0, 2.0));
    // The id depends on how many variables were registered earlier in the process, so the expected
    // text is built from it instead of being written out.
    EXPECT_EQ(shown(v), "v_" + std::to_string(v.registration_id()) + "{[1, 2]}");
    RealVariable w;
    // A variable made without a domain starts with the whole line.
    EXPECT_EQ(shown(w), "v_" + std::to_string(w.registration_id()) + "{[-inf, +inf]}");
}

TEST(RealExpressionDisplay, KindsAndRemovability)
{
    RealVariable x("x");
    RealConstant c(1.0);
    RealIntervalConstant i(RealInterval(0.0, 1.0));
    RealUnaryExp u(&x);
    RealBinaryPlus b(&x, &x);
    EXPECT_EQ(x.kind(), VAR);
    EXPECT_EQ(c.kind(), REAL_CST);
    EXPECT_EQ(i.kind(), ITV_CST);
    EXPECT_EQ(u.kind(), UNOP);
    EXPECT_EQ(b.kind(), BINOP);
    EXPECT_FALSE(x.isRemovable());
    // True although c lives on the stack: isRemovable tells the kind of node, not how it was
    // allocated. Code that deletes on its word must know that the node came from new.
    EXPECT_TRUE(c.isRemovable());
    EXPECT_TRUE(u.isRemovable());
}

// Deleting a root frees every node below it and no variable (the sanitizer
// tree checks both ways).
TEST(RealExpressionOwnership, DeletingARootKeepsTheVariables)
{
    RealVariable x("x", RealInterval(1.0, 2.0));
    // Other variables may be alive already, so the test compares with this count rather than with
    // a fixed number.
    std::size_t before = RealVariable::number_of_instances();
    // Both operands are the same variable, so a destructor that freed its operands without asking
    // would delete x twice.
    delete new RealBinaryPlus(&x, &x);
    // One delete has to free four nodes, the sine, the product, the constant and the square, and
    // stop at x.
    delete new RealUnarySin(new RealBinaryTimes(new RealConstant(2.0), new RealUnarySqr(&x)));
    EXPECT_EQ(RealVariable::number_of_instances(), before);
    EXPECT_STREQ(x.name(), "x");
    EXPECT_EQ(x.range().lo, 1.0);
}

// Records the order of the callbacks.
struct Recorder {
    using ResultType = int;
    // performDFS hands each operator callback the results of its operands. This visitor returns 0
    // throughout and keeps just the order of the calls.
    std::vector<std::string> calls;
    // The cast makes 2.0 appear as "cst 2" instead of "cst 2.000000"; it also drops fractions, so
    // it suits whole constants.
    int onCst(Real c) { calls.push_back("cst " + std::to_string(static_cast<int>(c))); return 0; }
    int onItvCst(RealInterval const&) { calls.push_back("itv"); return 0; }
    int onVar(RealVariable* v) { calls.push_back(v->name()); return 0; }
    // Serves the binary operators too, since the operands' results carry no information here.
    int unary(char const* name) { calls.push_back(name); return 0; }
    int onUPlus(int) { return unary("u+"); }
    int onUMinus(int) { return unary("u-"); }
    int onLog(int) { return unary("log"); }
    int onExp(int) { return unary("exp"); }
    int onSqr(int) { return unary("sqr"); }
    int onSqrt(int) { return unary("sqrt"); }
    int onSin(int) { return unary("sin"); }
    int onCos(int) { return unary("cos"); }
    int onTan(int) { return unary("tan"); }
    int onASin(int) { return unary("asin"); }
    int onACos(int) { return unary("acos"); }
    int onATan(int) { return unary("atan"); }
    int onPlus(int, int) { return unary("+"); }
    int onMinus(int, int) { return unary("-"); }
    int onTimes(int, int) { return unary("*"); }
    int onDiv(int, int) { return unary("/"); }
    int onPow(int, int) { return unary("pow"); }
    int onNthRoot(int, int) { return unary("nthRoot"); }
};

TEST(RealExpressionVisitor, PostOrderWithTheRightOperandFirst)
{
    RealVariable x("x"), y("y");
    RealBinaryMinus e(new RealUnaryLog(&x), new RealBinaryPow(&y, new RealConstant(2)));
    Recorder r;
    e.performDFS(r);
    // For log(x) - y^2 the right operand pow goes first, and within it the exponent 2 before y.
    // Then come x and log, and the root last. A visitor that keeps state between callbacks depends
    // on this order.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"cst 2", "y", "pow", "x", "log", "-"}));
}

TEST(RealExpressionVisitor, UnknownNodeClassIsReportedAndThrown)
{
    struct OwnLog : RealUnaryLog {
        using RealUnaryLog::RealUnaryLog;
    };
    RealVariable x("x");
    // OwnLog changes nothing in RealUnaryLog and is still refused, because the walk goes by the
    // node's exact class and not by its base. A new node class therefore needs a case of its own
    // there.
    OwnLog e(&x);
    Recorder r;
    ::testing::internal::CaptureStderr();
    // The exception is a plain C string, so it is caught by hand to compare its text. The same
    // text must also reach stderr, followed by a newline.
    try {
        e.performDFS(r);
        FAIL() << "no exception";
    } catch (char const* message) {
        std::string const expected =
            "in template < typename T > typename T :: ResultType RealExpression :: performDFS ( T & ) : "
            "expression of unexpected type";
        EXPECT_EQ(message, expected);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected + "\n");
    }
    // Not even x was visited, so the class is checked before the walk goes down to the operand.
    EXPECT_TRUE(r.calls.empty());
}

TEST(Registry, IdsCountsAndDestruction)
{
    std::size_t before = RealVariable::number_of_instances();
    // Both are made with new so that they can be destroyed in the middle of the test, with the
    // count read after each step.
    auto* a = new RealVariable("a");
    auto* b = new RealVariable("b");
    EXPECT_NE(a->registration_id(), b->registration_id());
    EXPECT_GE(a->registration_id(), 0);
    EXPECT_EQ(RealVariable::number_of_instances(), before + 2);
    delete a;
    EXPECT_EQ(RealVariable::number_of_instances(), before + 1);
    // The two iterators span a half-open range over the live variables. The vector is a snapshot,
    // so it has to be taken after a is deleted and before b is.
    std::vector<RealVariable*> live(RealVariable::first_instance(), RealVariable::last_instance());
    EXPECT_EQ(std::count(live.begin(), live.end(), b), 1);
    EXPECT_EQ(std::count(live.begin(), live.end(), a), 0);
    delete b;
    EXPECT_EQ(RealVariable::number_of_instances(), before);
}

// A copy keeps the original's id without being registered, and has a name of
// its own, so destroying it neither unregisters nor frees the original's.
TEST(Registry, DestroyingACopyReportsAndLeavesTheOriginal)
{
    RealVariable x("x", RealInterval(0.0, 1.0));
    std::size_t before = RealVariable::number_of_instances();
    ::testing::internal::CaptureStdout();
    {
        // The inner block destroys the copy while stdout is still being captured, which is when
        // its destructor reports that it is not in the registry.
        RealVariable copy(x);
        EXPECT_EQ(copy.registration_id(), x.registration_id());
        EXPECT_STREQ(copy.name(), "x");
        // Compares the two pointers, whereas EXPECT_STREQ above compares the texts: same name,
        // separate storage.
        EXPECT_NE(copy.name(), x.name());
        EXPECT_EQ(RealVariable::number_of_instances(), before);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Unexpected instance of AutoRegistered\n");
    EXPECT_EQ(RealVariable::number_of_instances(), before);
    std::vector<RealVariable*> live(RealVariable::first_instance(), RealVariable::last_instance());
    // x must still be listed exactly once. Had the copy's destructor removed by id, the shared id
    // would have taken x out.
    EXPECT_EQ(std::count(live.begin(), live.end(), &x), 1);
    EXPECT_STREQ(x.name(), "x");
}

TEST(Registry, AssignedVariableOwnsItsNewName)
{
    RealVariable x("x"), y("longer name");
    // The new name is longer than the old one, so it needs storage of its own size. Sharing y's
    // storage instead would free it twice when both variables go out of scope.
    x = y;
    EXPECT_STREQ(x.name(), "longer name");
    EXPECT_NE(x.name(), y.name());
}

TEST(LabelledExpression, SameTextsOwnIdsAndUntouchedLabels)
{
    int next_plain = AutoRegistered<RealVariable>::next_id;
    LabelledRealVariable lx("x", RealInterval(1.0, 2.0));
    LabelledRealVariable unnamed(RealInterval(1.0, 2.0));
    // Labelled variables draw their ids from a separate counter, so creating two of them leaves
    // the plain one where it was.
    EXPECT_EQ(AutoRegistered<RealVariable>::next_id, next_plain);
    EXPECT_EQ(unnamed.registration_id(), lx.registration_id() + 1);
    EXPECT_EQ(shown(unnamed), "v_" + std::to_string(unnamed.registration_id()) + "{[1, 2]}");

    std::string user_data = "the user's";
    auto* e = new LabelledRealBinaryTimes(new LabelledRealUnaryATan(&lx), new LabelledRealBinaryNthRoot(&lx, new LabelledRealConstant(3)));
    // The label is a bare address that the tree neither reads nor owns. It points to a local
    // string here, so freeing it along with the tree would be an error.
    e->setLabel(&user_data);
    EXPECT_EQ(shown(*e), "(atan(x))*((x)nthRoot(3))");
    EXPECT_EQ(e->label(), &user_data);
    EXPECT_EQ(LabelledRealIntervalConstant(RealInterval(0.5)).kind(), ITV_CST);
    // lx occurs twice in this tree and must survive, just as plain variables do.
    delete e;
    EXPECT_EQ(user_data, "the user's");
    EXPECT_STREQ(lx.name(), "x");
}

TEST(RealConstraintTest, DisplayNamesAndOwnership)
{
    RealVariable x("x"), y("y");
    // The constraint owns the sum and its constant. x and y are used by both constraints, so
    // neither may free them; being declared first, they are also destroyed last.
    RealInequality le(&x, new RealBinaryPlus(&y, new RealConstant(1)));
    RealEquality eq(&x, &y);
    EXPECT_STREQ(le.symbol(), "<=");
    EXPECT_STREQ(le.name(), "inequality");
    EXPECT_STREQ(eq.symbol(), "=");
    EXPECT_STREQ(eq.name(), "equality");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(shown(le), "(x)<=((y)+(1))");
    EXPECT_EQ(shown(eq), "(x)=(y)");
    // The text must go to the stream that was passed in, with nothing printed to stdout on the
    // side.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // Destroying eq (two bare variables) and le frees only their own nodes.
}

}  // namespace
}  // namespace pellum
