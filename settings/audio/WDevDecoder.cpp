/*
 * Edits one decoder block through a mode box and two spin boxes, of which only the one matching
 * the mode is enabled and stored. Both modes share the single length field, counted in 20 ms
 * units, so loadAll multiplies by 20 and storeAll divides. Defaults are written to the working
 * copy first and then shown through loadAll.
 */
#include "settings/audio/WDevDecoder.h"
#include "link/TDevThread.h"
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
bool fullLevel(int level) { return level == 6 || level == 10; }
} // namespace

WDevDecoder::WDevDecoder(QWidget* mainWindow, TDevThread* link, DecoderCfg* block, int channel_, int level_)
    : WSettingsWin(mainWindow, block, int(sizeof(DecoderCfg)), level_,
                   Frame{":/images/decoder.png", false, fullLevel(level_), true, fullLevel(level_) ? 37 : 75})
    , channel(quint8(channel_))
{
    const int b = width() - 30;
    auto* form = new QWidget;
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    grid->setColumnMinimumWidth(0, int(0.7 * b));
    grid->setColumnMinimumWidth(1, int(0.3 * b));
    const int w = int(0.3 * b - 2);
    modeBox = new QComboBox(form);
    modeBox->setFixedSize(w, 20);
    // The item data, not the position or text, is what goes into bit 0 of flags.
    modeBox->addItem(QStringLiteral("Фиксированный"), 0);
    modeBox->addItem(QStringLiteral("Адаптивный"), 1);
    auto spin = [&]() {
        auto* s = new QSpinBox(form);
        s->setFixedSize(w / 2, 20);
        // The range matches stored lengths 1 to 9. The step binds only the arrows: a typed 50 is
        // stored as 50 / 20 = 2 and comes back as 40.
        s->setRange(20, 180);
        s->setSingleStep(20);
        return s;
    };
    duration = spin();
    limit = spin();
    const QString labels[3] = {
        QStringLiteral("Управление длительностью буфера") + QStringLiteral(":"),
        QStringLiteral("Длительность буфера") + QStringLiteral(" , 20..180 ") + QStringLiteral("мс") +
            QStringLiteral(":"),
        QStringLiteral("Ограничение длительности буфера") + QStringLiteral(" , 20..180 ") + QStringLiteral("мс") +
            QStringLiteral(":"),
    };
    QWidget* fields[3] = {modeBox, duration, limit};
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(labels[r], form), r, 0, Qt::AlignLeft);
        grid->addWidget(fields[r], r, 1, Qt::AlignLeft);
        grid->setRowMinimumHeight(r, 20);
    }
    form->setFixedHeight(form->sizeHint().height());
    body()->insertWidget(0, form, 0, Qt::AlignTop);

    connect(modeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &WDevDecoder::ChgMode);
    if (QPushButton* t = controlButton())
        connect(t, &QPushButton::toggled, this, &WDevDecoder::Test);
    // Without a link, or at level 0, the control button doesn't follow the connection.
    if (link && level_ != 0)
        connect(link, &TDevThread::conn, this, &WDevDecoder::Conn);
    if (level_ == 0)
        defaultsAll();
    finish();
}

void WDevDecoder::ChgMode(int index)
{
    // With no item selected the data is invalid and converts to 0, so the fixed mode applies.
    const bool fixed = modeBox->itemData(index).toInt() == 0;
    duration->setEnabled(fixed);
    limit->setEnabled(!fixed);
}

void WDevDecoder::Test(bool) {}

void WDevDecoder::Conn(bool on)
{
    if (QPushButton* t = controlButton()) {
        // Unchecked on connection as well as on loss, so the user has to switch it on again after
        // each change of state.
        t->setChecked(false);
        t->setEnabled(on);
    }
}

void WDevDecoder::loadAll(const void* work)
{
    auto* d = static_cast<DecoderCfg*>(const_cast<void*>(work));
    const int i = modeBox->findData(d->flags & 1);
    modeBox->setCurrentIndex(i >= 0 ? i : 0);
    // A zero length is raised to 1 in the working copy itself, as 0 ms lies below the range of the
    // spin boxes.
    if (d->length == 0)
        d->length = 1;
    // The stored length goes to the active box; the other gets a starting value, 160 or 20, for
    // when the user switches mode. A length above 9 is clamped by the box: 10 would be 200 and
    // shows 180.
    if ((d->flags & 1) == 0) {
        duration->setValue(d->length * 20);
        limit->setValue(160);
    } else {
        duration->setValue(20);
        limit->setValue(d->length * 20);
    }
    // Needed because the box emits no signal when its index stays the same, and the enabled states
    // would then not be set.
    ChgMode(modeBox->currentIndex());
}

bool WDevDecoder::storeAll(void* work)
{
    auto* d = static_cast<DecoderCfg*>(work);
    const int mode = modeBox->currentData().toInt() & 1;
    // Replaces the whole field, so bits other than bit 0 are cleared. Unlike defaultsAll, this
    // leaves res2 as it was.
    d->flags = quint8(mode);
    d->res = 0;
    d->length = quint16((mode ? limit->value() : duration->value()) / 20);
    return true;
}

// "Сброс": the working copy takes the defaults (fixed, 40 ms, reserved word 0) and
// the widgets show them.
void WDevDecoder::defaultsAll()
{
    auto* d = workAs<DecoderCfg>();
    d->flags = 0;
    d->res = 0;
    d->length = 2;
    d->res2 = 0;
    loadAll(d);
}
