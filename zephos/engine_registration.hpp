#pragma once
// The plug-in engines zephos links, made known to the toolkit's steps.

// Registers, by their titles in hcs_plugins.hpp, the interval-inference
// splitter (hard variables and splits), the local-optimizer chooser and the
// slope relaxation (linear relaxation steps); idempotent.
void register_zephos_engines();
