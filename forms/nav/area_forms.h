#pragma once
// The register windows with an editing area (TCmArea), with or without a grid of the records
// below it, over the navigator and the master-detail window. Their area's lookup edits search
// through the find window and the locate window.

#include "forms/nav/master_detail_form.h"

namespace tarvix {

class TCmArea;
class TCmDBGrid;

// What the area forms give their areas: the find window's class method and the locate class.
void SetUpAreaLookUp(TCmArea *area);

class TClsAreaDBForm : public TClsNavDBForm {
    Q_OBJECT
public:
    explicit TClsAreaDBForm(QWidget *owner = nullptr);
    TCmArea *Area = nullptr;
    void SetActiveDataSource(TDataSource *value) override;
};

class TClsAreaMasterDetailForm : public TClsNavMasterDetailForm {
    Q_OBJECT
public:
    explicit TClsAreaMasterDetailForm(QWidget *owner = nullptr);
    TCmArea *Area = nullptr;
    void SetActiveDataSource(TDataSource *value) override;
};

class TClsAreaDBGridForm : public TClsAreaDBForm {
    Q_OBJECT
public:
    explicit TClsAreaDBGridForm(QWidget *owner = nullptr);
    TCmBevel *bvlSepGrid = nullptr;
    TCmPanel *pnlGrid = nullptr;
    TCmDBGrid *GridActiveDataSet = nullptr;
    void SetActiveDataSource(TDataSource *value) override;
    void EnterEditMode() override;
    void LeaveEditMode() override;
    void SetCaptions(const QString &singular, const QString &plural, TOrvGender gender) override;
};

class TClsAreaMasterDetailGridForm : public TClsAreaMasterDetailForm {
    Q_OBJECT
public:
    explicit TClsAreaMasterDetailGridForm(QWidget *owner = nullptr);
    TCmPanel *GridArea = nullptr;
    TCmBevel *bvlSepGrid = nullptr;
    TCmDBGrid *gridActiveDataSet = nullptr;
    void SetActiveDataSource(TDataSource *value) override;
    void EnterEditMode() override;
    void LeaveEditMode() override;
    void SetCaptions(const QString &singular, const QString &plural, TOrvGender gender) override;
};

} // namespace tarvix
