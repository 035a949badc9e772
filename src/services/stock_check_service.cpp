/*
 * Each operation logs a note, stores the background-checks flag as false through the shared
 * preference store, and logs a second note. They all go through recordChecksOff, which catches a
 * failure of the store, logs it with that operation's error prefix and returns normally. The
 * coroutines await nothing.
 */
#include "services/stock_check_service.h"

#include <QDebug>

#include "services/preference_store.h"
#include "utils/app_exception.h"
#include "utils/outcome.h"

namespace {

void recordChecksOff(const QString& firstLine, const QString& secondLine,
                     const QString& errorLine) {
    // The second line is logged only if setBool returned. Otherwise the Outcome carries the
    // failure and nothing propagates.
    const Outcome<void> recorded = attemptNow([&] {
        qDebug().noquote() << firstLine;
        PreferenceStore::instance().setBool(
            QString::fromLatin1(PreferenceKeys::backgroundChecksEnabled), false);
        qDebug().noquote() << secondLine;
    });
    // The warning is errorLine followed directly by the failure text, so each errorLine ends in ":
    // ".
    if (!recorded.ok()) qWarning().noquote() << errorLine + recorded.error();
}

}  // namespace

QCoro::Task<> StockCheckService::initialize() {
    recordChecksOff(
        QStringLiteral(
            "⚠️ StockCheckService em desenvolvimento - usando apenas notificações locais"),
        QStringLiteral("✅ StockCheckService inicializado (modo limitado)"),
        QStringLiteral("❌ Erro ao inicializar StockCheckService: "));
    // co_return makes this function a coroutine returning QCoro::Task, even though nothing is
    // awaited.
    co_return;
}

QCoro::Task<> StockCheckService::schedulePeriodicChecks() {
    recordChecksOff(
        QStringLiteral("⚠️ Agendamento em background em desenvolvimento"),
        QStringLiteral("⏳ Verificações em background serão implementadas em versão futura"),
        QStringLiteral("❌ Erro ao agendar verificações: "));
    co_return;
}

QCoro::Task<> StockCheckService::cancelPeriodicChecks() {
    recordChecksOff(QStringLiteral("⚠️ Cancelamento em background em desenvolvimento"),
                    QStringLiteral("🚫 Verificações automáticas canceladas (modo local)"),
                    QStringLiteral("❌ Erro ao cancelar verificações: "));
    co_return;
}
