/*
 * Runs a block under a handler for NSException and its subclasses and turns such an exception into
 * an Error.
 */
#include "framework/Common/Internals/VLTry.hpp"

#include <memory>

void VLTryOperation(const std::function<void()>& tryBlock,
                    const std::function<void(const NSException&)>& catchBlock) {
    try {
        if (tryBlock) tryBlock();
    } catch (const NSException& exception) {
        if (catchBlock) catchBlock(exception);
    }
}

Error VLErrorFromException(const NSException& exception) {
    ErrorUserInfo info;
    info[NSLocalizedDescriptionKey] = exception.description();
    if (exception.reason()) info[NSLocalizedFailureReasonErrorKey] = *exception.reason();
    // The error keeps its own copy, because the caught object ends with its handler.
    info[kVLTryExceptionKey] = std::make_shared<const NSException>(exception);
    return Error(kVeloraErrorDomain, 0, std::move(info));
}
