// The bare spelling some tests still use for test_support/serial_pty.h.
#pragma once

#include "test_support/serial_pty.h"
