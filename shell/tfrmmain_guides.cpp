// The main window's part in the two guides: creating them with their stored look, showing and
// closing them from the 表示 menu, and following the estimate window's fields.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <optional>
#include <utility>
#include <vector>

#include "core/settingsrecord.h"
#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "estimate/coveredit.h"
#include "estimate/estimatewindow.h"
#include "guides/tfrmgid.h"
#include "guides/tfrmgid2.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windowactivation.h"
#include "platform/ui/windowplacement.h"
#include "shell/tfrmmain.h"
#include "shell/zemain.h"

namespace shell {

// Creates, shows, places, hides and frees the two guide windows held in the globals guides::FrmGid
// and guides::FrmGid2; creation refuses while its global is set, so there is one of each at a
// time. The opening routines call createGuides before they make the estimate window, and
// placeNewGuides once its frame is shown. Between the two, placeCodeGuide_ and placeMaterialGuide_
// remember which new guides had no stored rectangle. While MnAutoG is checked the menu items are
// disabled and the hiding methods take effect; otherwise the user opens and closes the guides.
// freeGuides stores their settings before deleting them.
bool TFrmMain::CreateCodeGuide() {
    if (guides::FrmGid != nullptr || core::FrmDbm == nullptr) {
        return false;
    }
    auto* guide = new guides::TFrmGid(*core::FrmDbm, this);
    guides::FrmGid = guide;
    // The global is cleared only if it still names this guide, so a newer one is left alone. The
    // captured pointer is compared but not followed: when destroyed is emitted, the TFrmGid part
    // of the object has already gone.
    connect(guide, &QObject::destroyed, this, [guide] {
        if (guides::FrmGid == guide) {
            guides::FrmGid = nullptr;
        }
    });
    guide->setTarget(guideHost_.get());
    guides::LoadCodeGuideSettings(*guide, core::SettingsRegistry(), StBar1->mapToGlobal(QPoint(0, 0)).y());
    // ChangeKind takes no argument, so Kind has to be set first; codeGuide keeps the same order.
    guide->Kind = 0;
    guide->ChangeKind();
    return true;
}

bool TFrmMain::CreateMaterialGuide() {
    if (guides::FrmGid2 != nullptr || core::FrmDbm == nullptr) {
        return false;
    }
    auto* guide = new guides::TFrmGid2(*core::FrmDbm, this);
    guides::FrmGid2 = guide;
    connect(guide, &QObject::destroyed, this, [guide] {
        if (guides::FrmGid2 == guide) {
            guides::FrmGid2 = nullptr;
        }
    });
    guide->setTarget(guideHost_.get());
    guide->setMainWindow(guideHost_.get());
    guide->LoadStoredSettings(core::SettingsRegistry(), StBar1->mapToGlobal(QPoint(0, 0)).y());
    db::Table& drv = core::FrmDbm->TblDrv;
    if (drv.active() && !drv.isEmpty()) {
        const auto hikCD = drv.field("fHikCD").value();
        db::Table& hik = core::FrmDbm->TblHik;
        // TblHik belongs to the data module and others may hold it open, so it is closed again
        // only if it was opened here.
        const bool wasOpen = hik.active();
        if (!wasOpen) {
            hik.open();
        }
        // A null code or one without a row in TblHik leaves the name unset; the guide still counts
        // as created.
        if (!hikCD.isNull() && hik.locate("fCD", hikCD)) {
            guide->setItemMasterName(hik.field("fMei").asString());
        }
        if (!wasOpen) {
            hik.close();
        }
    }
    return true;
}

void TFrmMain::createGuides() {
    const core::SettingsRegistry registry;
    // A guide that cannot be made (a damaged master, say) is reported; the estimate opens anyway.
    try {
        if (CreateCodeGuide()) {
            // The flag is set only for a guide made just now. One that already existed, and that
            // the user may have moved, is not marked for placing.
            placeCodeGuide_ = !registry.Gide1Rect();
            if (!MnAutoG->isChecked()) {
                guides::FrmGid->ShowNoActivate();
            }
        }
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }
    try {
        if (CreateMaterialGuide()) {
            placeMaterialGuide_ = !registry.Gide2Rect();
            if (!MnAutoG->isChecked()) {
                // Beside the estimate being opened, which keeps the keys.
                ui::showWithoutActivating(*guides::FrmGid2);
            }
        }
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }
    QCoreApplication::processEvents();
}

// Gives the new guides a place beside the estimate's frame, which must already be shown so that
// its position is final. A flag is used up when its guide is handled, so later estimates do not
// move the guide again; without a screen the flags stay set for the next call.
void TFrmMain::placeNewGuides(const QWidget& estimateFrame) {
    if (!placeCodeGuide_ && !placeMaterialGuide_) {
        return;
    }
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect room = screen->availableGeometry();
    std::vector<QRect> taken{QRect(estimateFrame.mapToGlobal(QPoint(0, 0)), estimateFrame.size())};
    // The material guide first: it is the one beside the lines being typed.
    const std::pair<QWidget*, bool*> toPlace[] = {{guides::FrmGid2, &placeMaterialGuide_},
                                                  {guides::FrmGid, &placeCodeGuide_}};
    for (const auto& [guide, pending] : toPlace) {
        if (guide == nullptr || !*pending) {
            continue;
        }
        *pending = false;
        // Not framed yet, a window's frame is its size and the title bar above it.
        const QSize frame(guide->frameGeometry().width(), ui::frameHeightOf(*guide));
        // A guide may be narrowed to the room beside the window, to half its width at most.
        if (const std::optional<QRect> place = ui::placeBeside(frame, taken, room, frame.width() / 2)) {
            if (place->width() < frame.width()) {
                // The difference is taken off instead of setting the place's width, since the
                // place is measured with the frame. A frame of 400 and a place of 320 take 80 off
                // the guide's own width.
                guide->resize(guide->width() - (frame.width() - place->width()), guide->height());
            }
            guide->move(place->topLeft());
            // The next guide in the loop must avoid this one as well as the estimate.
            taken.push_back(*place);
        } else {
            // No room beside it: the designed place above the status bar stays.
            taken.emplace_back(guide->frameGeometry().topLeft(), frame);
        }
    }
}

void TFrmMain::MIGide1Click() {
    if (guides::FrmGid != nullptr && guides::FrmGid->isVisible()) {
        guides::FrmGid->close();
        return;
    }
    // The result is not needed: false can mean that a hidden guide already exists, which is then
    // shown again. The test for null below covers a missing data module.
    CreateCodeGuide();
    if (guides::FrmGid != nullptr) {
        guides::FrmGid->ChangeKind();
        guides::FrmGid->show();
    }
}

void TFrmMain::MIGide2Click() {
    if (guides::FrmGid2 != nullptr && guides::FrmGid2->isVisible()) {
        guides::FrmGid2->close();
        return;
    }
    CreateMaterialGuide();
    if (guides::FrmGid2 != nullptr) {
        guides::FrmGid2->show();
    }
}

void TFrmMain::MnAutoGClick() {
    const bool on = MnAutoG->isChecked();
    MIGide1->setEnabled(!on);
    MIGide2->setEnabled(!on);
    if (!on || estimate::CurrentEstimateWindow() == nullptr) {
        return;
    }
    estimate::EstimateWindow* w = estimate::CurrentEstimateWindow();
    const estimate::EstimateWindow::Page page = w->shownPage();
    if (page == estimate::EstimateWindow::Page::Cover) {
        if (auto* edit = qobject_cast<estimate::CoverEdit*>(w->widget()->focusWidget());
            edit != nullptr && edit->onEnter) {
            // Repeats the entry into the cover field that has the focus, so that switching the
            // automatic mode on acts at once and not only at the next field.
            edit->onEnter();
        }
        if (guides::FrmGid2 != nullptr) {
            guides::FrmGid2->close();
        }
    } else if (page == estimate::EstimateWindow::Page::Material) {
        hideGuides();
    }
}

void TFrmMain::hideMaterialGuide() {
    if (MnAutoG->isChecked() && guides::FrmGid2 != nullptr) {
        guides::FrmGid2->hide();
    }
}

// A negative kind never creates or shows the guide: it hides it in automatic mode and is otherwise
// passed on to it. With a kind of 0 or more, only show creates the guide; without show an existing
// guide is just told of the field.
void TFrmMain::codeGuide(int kind, bool show) {
    if (kind < 0) {
        if (guides::FrmGid != nullptr) {
            if (MnAutoG->isChecked()) {
                guides::FrmGid->hide();
            } else {
                guides::FrmGid->EnterField(static_cast<std::int16_t>(kind));
            }
        }
        return;
    }
    if (show) {
        CreateCodeGuide();
    }
    if (guides::FrmGid == nullptr) {
        return;
    }
    if (show) {
        guides::FrmGid->Kind = static_cast<std::int16_t>(kind);
        guides::FrmGid->ChangeKind();
        guides::FrmGid->show();
        // Here the guide takes the keys, with the focus in its grid, unlike in createGuides, where
        // it appears without being activated.
        guides::FrmGid->activateWindow();
        guides::FrmGid->DBCtrGrd1->setFocus();
    } else {
        guides::FrmGid->EnterField(static_cast<std::int16_t>(kind));
    }
}

void TFrmMain::hideGuides() {
    if (!MnAutoG->isChecked()) {
        return;
    }
    if (guides::FrmGid != nullptr) {
        guides::FrmGid->hide();
    }
    if (guides::FrmGid2 != nullptr) {
        guides::FrmGid2->hide();
    }
}

int TFrmMain::labourFactorKind() const {
    return LabourFactorKind;
}

void TFrmMain::setLabourFactorKind(int kind) {
    // Kept in eight bits, so only 0 to 255 come back unchanged from labourFactorKind. The store
    // comes before ShowKakeKuStatus so that the new value is in place when it runs.
    LabourFactorKind = static_cast<std::uint8_t>(kind);
    ShowKakeKuStatus();
}

void TFrmMain::freeGuides() {
    core::SettingsRegistry registry;
    if (guides::TFrmGid* guide = guides::FrmGid) {
        try {
            guides::StoreCodeGuideBounds(*guide, registry);
        } catch (...) {
            // Closing goes on: the next start places the guide as designed.
            ui::logSecondaryError("main window: code guide bounds not stored");
        }
        // Cleared before the delete, so that nothing running during the destruction finds the
        // dying guide through the global; the destroyed handler then has nothing left to clear.
        guides::FrmGid = nullptr;
        delete guide;
    }
    if (guides::TFrmGid2* guide = guides::FrmGid2) {
        try {
            guide->StoreSettings(registry);
        } catch (...) {
            ui::logSecondaryError("main window: material guide settings not stored");
        }
        guides::FrmGid2 = nullptr;
        delete guide;
    }
}

}  // namespace shell
