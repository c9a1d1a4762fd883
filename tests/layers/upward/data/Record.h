/*
 * A record that embeds a Processor by value, as its owner.
 */
#pragma once

#include "core/Processor.h"

struct Record { Processor owner; };
