#pragma once

#include <QString>

#include <exception>

// The text form of any error: an AppException's toString(), a std::exception's
// what(), else "Unknown error". An empty pointer gives an empty text.
QString errorText(const std::exception_ptr& error);
