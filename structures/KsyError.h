// Errors of the structure engine.
#pragma once

#include "platform/SysUtils.h"

// A definition that cannot be used, or a field that cannot be read; the message is German.
ZQ_DECLARE_EXCEPTION(EKsyError, Exception)
// The parsed-field budget of one operation is spent; what was parsed so far is kept and the next
// operation goes on from there.
ZQ_DECLARE_EXCEPTION(EKsyBudget, EKsyError)

// "Zeile 12: " in front of a message about a definition, nothing for an unknown line.
QString KsyLinePrefix(int Line);
