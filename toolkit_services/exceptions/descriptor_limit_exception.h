#pragma once

#include <exception>

#include "toolkit_services/exceptions/app_exception.h"

// A socket could not be had for lack of descriptors (the open-files limit
// reached, or no slot of the socket budget came free in time): it says
// nothing about the device.
class DescriptorLimitException : public AppException {
public:
    explicit DescriptorLimitException(QString message) : AppException(std::move(message)) {}

    // Whether the error, or an error it wraps, is one.
    static bool isCauseOf(std::exception_ptr error) {
        while (error) {
            try {
                std::rethrow_exception(error);
            } catch (const DescriptorLimitException&) {
                return true;
            } catch (const AppException& e) {
                error = e.innerError();
            } catch (...) {
                return false;
            }
        }
        return false;
    }
};
