#include "toolkit_services/util/completer.h"
