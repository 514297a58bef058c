#include "app/qt/AppIcon.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QString>

// Outside any namespace, as the resource registration requires; a static library's resources
// are linked in only through this call.
static void InitIconResources() {
    Q_INIT_RESOURCE(moravik);
}

QIcon CAppIcon::Load() {
    InitIconResources();
    QIcon icon;
    for (const int nSize : {16, 32, 48}) {
        icon.addFile(QStringLiteral(":/icons/IDI_APP-%1.png").arg(nSize), QSize(nSize, nSize));
    }
    // Rendered here rather than scaled up from 48 pixels by the icon.
    for (const int nSize : {64, 128, 256}) {
        QImageReader reader(QStringLiteral(":/icons/IDI_APP.svg"));
        reader.setScaledSize(QSize(nSize, nSize));
        const QImage image = reader.read();
        if (!image.isNull()) {  // without the drawing's reader the smaller images serve
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}
