/*
 * The two sort directions a field's comparator can be looked up by.
 */
#pragma once

enum class ComparatorTypeEnum { asc, desc };
