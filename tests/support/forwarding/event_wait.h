// The bare spelling some tests still use for test_support/event_wait.h.
#pragma once

#include "test_support/event_wait.h"
