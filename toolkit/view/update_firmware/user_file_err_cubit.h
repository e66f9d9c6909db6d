#pragma once

#include "toolkit/view/field_error_cubit.h"

// The error of the update page's picked file, none at first.
class UserFileErrCubit : public FieldErrorCubit {};
