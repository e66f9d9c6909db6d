/*
 * Turns any captured error into text by rethrowing it and catching the most specific known type
 * first.
 */
#include "toolkit_services/exceptions/error_text.h"

#include "toolkit_services/exceptions/app_exception.h"

QString errorText(const std::exception_ptr& error) {
    if (!error) return QString();
    try {
        std::rethrow_exception(error);
    } catch (const AppException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
