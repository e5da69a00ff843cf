#pragma once
// The plug-in engines zephos links, made known to the toolkit's steps.

// Registers the interval-inference splitter as the toolkit's hard-variables
// engine; idempotent.
void register_zephos_engines();
