// Forwarding header: QuitSignals now lives in platform/.
#pragma once

#include "platform/quit_signals.h"
