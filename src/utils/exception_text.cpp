/*
 * Converts any caught exception into a FailureReason. A TextFormException describes itself, a
 * standard exception gives only its what() text with kind Other, and anything else gets a fixed
 * text.
 */
#include "utils/text_form_exception.h"

FailureReason TextFormException::describe() const {
    FailureReason failure;
    failure.text = toString();
    return failure;
}

FailureReason failureOf(std::exception_ptr error) {
    try {
        // Rethrowing is the only way to reach the type an exception_ptr holds. The catch clauses
        // are tried in order, most derived first.
        std::rethrow_exception(error);
    } catch (const TextFormException& e) {
        return e.describe();
    } catch (const std::exception& e) {
        FailureReason failure;
        failure.text = QString::fromUtf8(e.what());
        return failure;
    } catch (...) {
        FailureReason failure;
        failure.text = QStringLiteral("Erro desconhecido");
        return failure;
    }
}

QString exceptionText(std::exception_ptr error) {
    return failureOf(std::move(error)).text;
}
