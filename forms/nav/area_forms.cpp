/*
 * Builds the navigation forms whose main content is a TCmArea, in a plain and a master-detail
 * line, each with a variant that adds a grid after the area. The constructors put the controls
 * together through shared helpers, and SetActiveDataSource later binds the area and, where it has
 * no source yet, the grid. The overrides run the base version first, and the grids stay disabled
 * between EnterEditMode and LeaveEditMode.
 */
#include "forms/nav/area_forms.h"

#include <QVBoxLayout>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_bevel.h"
#include "controls/common/common_properties.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/cm_panel.h"
#include "forms/data/find_seam.h"
#include "framework/ui/window_messages.h"

namespace tarvix {

// The area gets whatever the find seam returns at the time of this call. MakeArea applies it to
// the areas built here; other code can call it for an area of its own.
void SetUpAreaLookUp(TCmArea *area)
{
    area->LookUpFunction = FindWindowLookUp();
    area->LookUpFormClass = LocateFormClass();
}

namespace {

TCmArea *MakeArea(QWidget *parent)
{
    auto *area = new TCmArea(parent);
    area->setObjectName(QStringLiteral("Area"));
    SetWindowTag(area, 1);
    // Qt paints the background role set on the next line only for a widget that fills its own
    // background.
    area->setAutoFillBackground(true);
    area->setBackgroundRole(QPalette::Base);
    SetUpAreaLookUp(area);
    return area;
}

TCmDBGrid *MakeGrid(QWidget *parent, const QString &name, bool tabStop)
{
    auto *grid = new TCmDBGrid(parent);
    grid->setObjectName(name);
    grid->SetReadOnly(true);
    // Row selection is added to the options the grid already has, so its other defaults stay in
    // force.
    grid->SetOptions(grid->Options() | dgRowSelect);
    // With tabStop the grid takes focus by Tab and by click, without it by click only.
    grid->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    if (TCommonProperties *props = grid->CommonProperties())
        props->SetOwnerCommands(ocDoControl | ocInverseBehave);
    grid->SetActiveOrderBy(true);
    return grid;
}

TCmBevel *MakeSeparator(QWidget *parent)
{
    auto *bevel = new TCmBevel(parent);
    bevel->setObjectName(QStringLiteral("bvlSepGrid"));
    bevel->SetShape(bsTopLine);
    bevel->setFixedHeight(2);
    return bevel;
}

} // namespace

TClsAreaDBForm::TClsAreaDBForm(QWidget *owner) : TClsNavDBForm(owner)
{
    Area = MakeArea(this);
    AddClientWidget(Area);
}

void TClsAreaDBForm::SetActiveDataSource(TDataSource *value)
{
    TClsNavDBForm::SetActiveDataSource(value);
    Area->SetDataSource(value);
}

TClsAreaMasterDetailForm::TClsAreaMasterDetailForm(QWidget *owner) : TClsNavMasterDetailForm(owner)
{
    Area = MakeArea(this);
    AddClientWidget(Area);
}

void TClsAreaMasterDetailForm::SetActiveDataSource(TDataSource *value)
{
    TClsNavMasterDetailForm::SetActiveDataSource(value);
    Area->SetDataSource(value);
}

TClsAreaDBGridForm::TClsAreaDBGridForm(QWidget *owner) : TClsAreaDBForm(owner)
{
    // The base constructor has already placed the area. With its stretch at 0 and the panel's at
    // 1, spare room goes to the grid.
    FormLayout()->setStretchFactor(Area, 0);
    bvlSepGrid = MakeSeparator(this);
    pnlGrid = new TCmPanel(this);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    auto *layout = new QVBoxLayout(pnlGrid);
    layout->setContentsMargins(4, 4, 4, 4);
    GridActiveDataSet = MakeGrid(pnlGrid, QStringLiteral("GridActiveDataSet"), true);
    layout->addWidget(GridActiveDataSet);
    AddClientWidget(bvlSepGrid, 0);
    AddClientWidget(pnlGrid, 1);
}

void TClsAreaDBGridForm::SetActiveDataSource(TDataSource *value)
{
    TClsAreaDBForm::SetActiveDataSource(value);
    // A grid that already has a source keeps it, so a form may bind its grid to something else
    // beforehand. It also means that a later call with another source moves the area but not the
    // grid.
    if (!GridActiveDataSet->DataSource())
        GridActiveDataSet->SetDataSource(value);
}

void TClsAreaDBGridForm::EnterEditMode()
{
    TClsAreaDBForm::EnterEditMode();
    // A disabled grid takes no clicks or keys, so the user cannot choose another row through it
    // during an edit.
    GridActiveDataSet->setEnabled(false);
}

void TClsAreaDBGridForm::LeaveEditMode()
{
    TClsAreaDBForm::LeaveEditMode();
    GridActiveDataSet->setEnabled(true);
}

void TClsAreaDBGridForm::SetCaptions(const QString &singular, const QString &plural, TOrvGender gender)
{
    TClsAreaDBForm::SetCaptions(singular, plural, gender);
    // The prefix is read after the base call, because that call is the one that receives the
    // gender.
    SetControlHint(GridActiveDataSet, QStringLiteral("Grade de visualização do ") + CaptionPrefix() + singular);
}

TClsAreaMasterDetailGridForm::TClsAreaMasterDetailGridForm(QWidget *owner) : TClsAreaMasterDetailForm(owner)
{
    FormLayout()->setStretchFactor(Area, 0);
    GridArea = new TCmPanel(this);
    GridArea->setObjectName(QStringLiteral("GridArea"));
    if (TCommonProperties *props = GridArea->CommonProperties())
        props->SetOwnerCommands({});
    auto *layout = new QVBoxLayout(GridArea);
    layout->setContentsMargins(4, 4, 4, 4);
    bvlSepGrid = MakeSeparator(GridArea);
    // Unlike the grid of TClsAreaDBGridForm, this one is left out of the Tab order.
    gridActiveDataSet = MakeGrid(GridArea, QStringLiteral("gridActiveDataSet"), false);
    gridActiveDataSet->SetRowAlternate(true);
    layout->addWidget(bvlSepGrid);
    layout->addWidget(gridActiveDataSet);
    AddClientWidget(GridArea, 1);
}

void TClsAreaMasterDetailGridForm::SetActiveDataSource(TDataSource *value)
{
    TClsAreaMasterDetailForm::SetActiveDataSource(value);
    // Fills in only a missing source, so a binding made earlier stays.
    if (!gridActiveDataSet->DataSource())
        gridActiveDataSet->SetDataSource(value);
}

void TClsAreaMasterDetailGridForm::EnterEditMode()
{
    TClsAreaMasterDetailForm::EnterEditMode();
    gridActiveDataSet->setEnabled(false);
}

void TClsAreaMasterDetailGridForm::LeaveEditMode()
{
    TClsAreaMasterDetailForm::LeaveEditMode();
    gridActiveDataSet->setEnabled(true);
}

void TClsAreaMasterDetailGridForm::SetCaptions(const QString &singular, const QString &plural, TOrvGender gender)
{
    TClsAreaMasterDetailForm::SetCaptions(singular, plural, gender);
    // The wording is fixed around "cadastro", so the gender plays no part in this hint.
    SetControlHint(gridActiveDataSet, QStringLiteral("Grade de visualização do cadastro de ") + singular);
}

} // namespace tarvix
