/*
 * Ties the EstimateWindow interface to TFrmMis, so callers can create, fetch or recognise a window
 * without including that class's header.
 */
#include "estimate/estimatewindow.h"

#include "estimate/tfrmmis.h"

namespace estimate {

EstimateWindow* CreateEstimateWindow(MisMainWindow& main, db::Session& work, CoverMasters masters) {
    return TFrmMis::Create(main, work, masters);
}

EstimateWindow* CurrentEstimateWindow() {
    return FrmMis;
}

EstimateWindow* EstimateWindowOf(QWidget* widget) {
    return qobject_cast<TFrmMis*>(widget);
}

}  // namespace estimate
