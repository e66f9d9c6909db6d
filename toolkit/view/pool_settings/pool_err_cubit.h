#pragma once

#include "toolkit/view/field_error_cubit.h"

// The validation message of one row of the pools page, none at the start.
class PoolErrCubit : public FieldErrorCubit {};
