#pragma once

#include <QColor>
#include <QListView>
#include <QPointer>
#include <memory>

#include "platform/ui/datasource.h"
#include "platform/ui/tablemodel.h"

namespace guides {

// A grid of panels over a data source, several panels to a row, one of them current: each panel
// shows a code right-aligned in a text box (DBText1) and, 8 pixels to its right, a name (DBText2).
// The current panel follows the table object's current row and moves it.
class PanelGrid : public QListView {
    Q_OBJECT

public:
    explicit PanelGrid(QWidget* parent = nullptr);
    ~PanelGrid() override;

    ui::DataSource* DataSource() const { return source_; }
    void setDataSource(ui::DataSource* source);
    ui::TableModel* Model() const { return model_.get(); }

    int ColCount() const { return colCount_; }
    void setColCount(int count);  // 1 to 5
    int RowCount() const { return rowCount_; }
    void setRowCount(int count);

    QColor Color() const { return color_; }
    void setColor(const QColor& color);
    // Texts of the current panel and of the others.
    QColor CurFontColor() const { return curFontColor_; }
    QColor FontColor() const { return fontColor_; }
    void setFontColors(const QColor& current, const QColor& other);
    // The code box's width; the name starts 8 pixels to its right.
    int CodeWidth() const { return codeWidth_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class MaterialPanelDelegate;
    void followCurrentRow(int row);
    void updatePanelSize();

    QPointer<ui::DataSource> source_;
    std::unique_ptr<ui::TableModel> model_;
    int colCount_ = 2;
    int rowCount_ = 1;
    int codeWidth_ = 48;
    QColor color_{0, 128, 128};
    QColor curFontColor_{Qt::yellow};
    QColor fontColor_{Qt::white};
};

}  // namespace guides
