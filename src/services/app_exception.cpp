/*
 * Turns whatever was caught into display text: each known exception type gives its toString form,
 * and anything unknown gives a fixed Portuguese fallback.
 */
#include "services/app_exception.h"

#include "services/api_exception.h"
#include "utils/format_exception.h"
#include "utils/json_type_error.h"

QString exceptionText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.toString();
    } catch (const AppException& e) {
        return e.toString();
    } catch (const FormatException& e) {
        return e.toString();
    } catch (const JsonTypeError& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}
