/*
 * An empty struct, guarded so repeated includes define it once.
 */
#pragma once

struct Processor {};
