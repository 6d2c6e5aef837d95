// FormatVitalsValue: a vitals number in the shortest general form ("100", "0.5", "-3"), as the
// HUD texts print it.
#pragma once

#include <string>

std::string FormatVitalsValue(float value);
