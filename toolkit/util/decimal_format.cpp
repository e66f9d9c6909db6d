/*
 * Formats decimals by passing the value to MinerFieldsDescriptionMixin::doubleText and returning
 * its text unchanged.
 */
#include "toolkit/util/decimal_format.h"

#include "toolkit_services/models/miners/base/miner_fields_description_mixin.h"

QString DecimalFormat::format(double value) { return MinerFieldsDescriptionMixin::doubleText(value); }
