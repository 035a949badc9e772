# Every source includes Qt and QCoro headers that preprocess to around a
# hundred thousand lines; parsing them once per group of targets, instead of
# once per source, is most of what a build costs. Each list holds what most
# sources of that group include, directly or through the project's headers.
# A precompiled header is only reused where the compile flags and the Qt
# module definitions match, hence one per group.

set(QUORVEL_PCH_CORE
  <algorithm> <functional> <memory> <optional>
  <QByteArray> <QCoreApplication> <QDebug> <QEventLoop> <QList> <QObject> <QPointer>
  <QString> <QStringList> <QUrl>
  <qcoro/qcorotask.h>)

set(QUORVEL_PCH_UI ${QUORVEL_PCH_CORE}
  <QColor> <QEasingCurve> <QHBoxLayout> <QIcon> <QLabel> <QPainter> <QPixmap> <QPushButton>
  <QScrollArea> <QStackedWidget> <QVBoxLayout> <QWidget>)

set(QUORVEL_PCH_TEST_ADDITIONS
  <QJsonObject> <QNetworkReply> <QSignalSpy> <QTemporaryDir> <QTest>)
set(QUORVEL_PCH_CORE_TEST ${QUORVEL_PCH_CORE} ${QUORVEL_PCH_TEST_ADDITIONS})
set(QUORVEL_PCH_UI_TEST ${QUORVEL_PCH_UI} ${QUORVEL_PCH_TEST_ADDITIONS}
  <QApplication> <QComboBox> <QLineEdit>)

set(QUORVEL_PCH_DEV_BACKEND
  <algorithm> <optional>
  <QByteArray> <QDate> <QDateTime> <QHash> <QJsonArray> <QJsonObject> <QJsonValue> <QList>
  <QMap> <QString> <QStringList>)

# quorvel_precompile_headers(<target> <group>): <target> compiles the group's
# headers once. quorvel_precompile_headers(<target> REUSE_FROM <other>): it
# uses those of <other>, whose flags and definitions it must share.
function(quorvel_precompile_headers target)
  if(NOT QUORVEL_PRECOMPILED_HEADERS)
    return()
  endif()
  if(ARGV1 STREQUAL "REUSE_FROM")
    target_precompile_headers(${target} REUSE_FROM ${ARGV2})
  else()
    target_precompile_headers(${target} PRIVATE ${QUORVEL_PCH_${ARGV1}})
  endif()
endfunction()
