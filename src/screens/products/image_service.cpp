/*
 * Lets the user choose a product picture and uploads it. A single ImagePicker is held in a
 * function-local shared pointer. picker() creates it lazily as a DesktopImagePicker unless
 * setPicker has put another one in place. pick() runs it for gallery or camera and turns failures
 * into none. showImagePickerDialog opens a bottom sheet whose tiles run a pick while it stays
 * open, then close it with the path. uploadProductImage chains that dialog into
 * ApiService::uploadImage.
 */
#include "screens/products/image_service.h"

#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/image_picker.h"
#include "platform/ui/desktop_image_picker.h"
#include "services/api_exception.h"
#include "services/api_service.h"
#include "utils/outcome.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// A function-local static, so the pointer exists before its first use by any function below.
std::shared_ptr<ImagePicker>& sharedPicker() {
    static std::shared_ptr<ImagePicker> picker;
    return picker;
}

QCoro::Task<std::optional<QString>> pick(ImagePicker::Source source) {
    // Held for the whole wait: tests may put another picker in place meanwhile.
    ImageService::picker();
    const std::shared_ptr<ImagePicker> picker = sharedPicker();
    const ImagePicker::Limits limits;
    Outcome<std::optional<QString>> picked = co_await attempt(picker->pickImage(source, limits));
    // A failed pick, reported through Outcome, is logged and becomes none, the same result as the
    // user choosing nothing.
    if (picked.ok()) co_return std::move(picked.value());
    qWarning().noquote() << "❌ Erro ao selecionar imagem:" << picked.error();
    co_return std::nullopt;
}

// The sheet's content: two source tiles and "Cancelar". A tile runs its pick
// while the sheet stays open, then closes the sheet with the file (or none).
class ImageSourceSheet : public QWidget {
public:
    ImageSourceSheet() {
        setObjectName(QStringLiteral("imageSourceSheet"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 8, 24, 16);
        layout->setSpacing(16);
        auto* title = new QLabel(QStringLiteral("Selecionar Imagem"), this);
        title->setObjectName(QStringLiteral("imageSourceTitle"));
        title->setAlignment(Qt::AlignCenter);
        setVariant(title, Variant::Title);
        layout->addWidget(title);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(_buildImagePickerOption(
            QStringLiteral("photo_library"), QStringLiteral("Galeria"),
            QStringLiteral("imageSourceGallery"), ImagePicker::Source::Gallery));
        row->addStretch(1);
        row->addWidget(_buildImagePickerOption(
            QStringLiteral("camera_alt"), QStringLiteral("Câmera"),
            QStringLiteral("imageSourceCamera"), ImagePicker::Source::Camera));
        row->addStretch(1);
        layout->addLayout(row);
        auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
        cancel->setObjectName(QStringLiteral("imageSourceCancel"));
        cancel->setFlat(true);
        cancel->setCursor(Qt::PointingHandCursor);
        cancel->setMinimumHeight(40);
        cancel->setStyleSheet(QStringLiteral(
            "QPushButton { color: " QSS_TEXT_SUBTLE
            "; font-size: 15px; border: none; }"
            "QPushButton:hover, QPushButton:focus { background: " QSS_SURFACE_MUTED "; }"));
        connect(cancel, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
        layout->addWidget(cancel);
        // Focus handed to the sheet goes to the gallery tile.
        setFocusProxy(findChild<QWidget*>(QStringLiteral("imageSourceGallery")));
    }

private:
    QToolButton* _buildImagePickerOption(const QString& icon, const QString& label,
                                         const QString& name, ImagePicker::Source source) {
        auto* tile = new QToolButton(this);
        tile->setObjectName(name);
        tile->setText(label);
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setIcon(AppIcons::icon(icon, AppTheme::primary, 40));
        tile->setIconSize(QSize(40, 40));
        tile->setFixedSize(140, 100);
        tile->setCursor(Qt::PointingHandCursor);
        setVariant(tile, Variant::OptionTile);
        connect(tile, &QToolButton::clicked, this, [this, source] { run(source); });
        return tile;
    }

    void run(ImagePicker::Source source) {
        // A second tile click while a pick is running is ignored; the sheet closes when that pick
        // ends.
        if (m_picking) return;
        m_picking = true;
        // The sheet and the source are coroutine parameters, which are kept in the coroutine
        // frame. Lambda captures would be gone once the temporary lambda is destroyed.
        auto task = [](QPointer<ImageSourceSheet> self,
                       ImagePicker::Source source) -> QCoro::Task<> {
            std::optional<QString> file;
            if (source == ImagePicker::Source::Gallery)
                file = co_await ImageService::pickImageFromGallery();
            else
                file = co_await ImageService::captureImageFromCamera();
            // The sheet may be deleted while the picker is open; QPointer is null then, and the
            // coroutine returns without touching it.
            if (!self) co_return;
            if (file)
                closeWithResult(self, QVariant(*file));
            else
                closeWithoutValue(self);
        }(QPointer<ImageSourceSheet>(this), source);
        // The task is not awaited. It runs on its own, and the sheet's result comes from
        // closeWithResult or closeWithoutValue inside it.
        Q_UNUSED(task);
    }

    bool m_picking = false;
};

}  // namespace

ImagePicker& ImageService::picker() {
    // A null pointer, including what setPicker(nullptr) leaves, is replaced here by a desktop
    // picker on the next use.
    if (!sharedPicker()) sharedPicker() = std::make_shared<DesktopImagePicker>();
    return *sharedPicker();
}

void ImageService::setPicker(std::shared_ptr<ImagePicker> picker) {
    sharedPicker() = std::move(picker);
}

QCoro::Task<std::optional<QString>> ImageService::pickImageFromGallery() {
    return pick(ImagePicker::Source::Gallery);
}

QCoro::Task<std::optional<QString>> ImageService::captureImageFromCamera() {
    return pick(ImagePicker::Source::Camera);
}

double ImageService::getFileSizeInMB(const QString& filePath) {
    // Divides by 2^20, so 3,145,728 bytes give 3.0; QFileInfo reports size 0 for a missing file,
    // which gives 0.0.
    return double(QFileInfo(filePath).size()) / 1048576.0;
}

QCoro::Task<std::optional<QString>> ImageService::showImagePickerDialog(QWidget* context) {
    BottomSheetOptions options;
    options.showDragHandle = true;
    options.maxWidth = 560;
    options.objectName = QStringLiteral("imageSourceSheetRoute");
    // The sheet is created here and given to showModalBottomSheet, whose QString result becomes
    // the optional path.
    co_return co_await showModalBottomSheet<QString>(new ImageSourceSheet, options, context);
}

QCoro::Task<std::optional<OrderedJson>> ImageService::uploadProductImage(
    QWidget* context, std::optional<QString> oldImagePath, std::optional<qint64> productId) {
    const std::optional<QString> file = co_await showImagePickerDialog(context);
    if (!file) {
        qDebug().noquote() << "ℹ️ Nenhuma imagem selecionada";
        co_return std::nullopt;
    }
    // Logs the file name and the size with two decimals, for example "(2.35 MB)".
    qDebug().noquote() << "📤 Enviando imagem:" << QFileInfo(*file).fileName()
                       << QStringLiteral("(%1 MB)").arg(getFileSizeInMB(*file), 0, 'f', 2);
    // The failure is copied out of the handler, then logged and rethrown after it, so the caller
    // receives an ApiException copy.
    std::optional<ApiException> failure;
    try {
        std::optional<OrderedJson> data =
            co_await ApiService::uploadImage(*file, std::move(oldImagePath), productId);
        // None means the backend sent no data; it is logged and returned unchanged.
        if (!data) qWarning().noquote() << "⚠️ Upload de imagem não confirmado pelo servidor";
        co_return data;
    } catch (const ApiException& e) {
        failure = e;
    }
    qWarning().noquote() << "❌ Erro no upload da imagem:" << failure->toString();
    throw *failure;
}
