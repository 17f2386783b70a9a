#pragma once
// The pictures of the client portal users: a user of one company, a user shared by several
// companies and a deactivated user (the users grid, its legend and the company display).

#include <QIcon>
#include <QString>

namespace tarvix {

enum class TIconeUsuarioPortal { Unico, MultiEmpresa, Desativado };

QIcon IconeUsuarioPortal(TIconeUsuarioPortal kind);
// The legend's text of the picture.
QString LegendaUsuarioPortal(TIconeUsuarioPortal kind);
// The picture of a user by its deactivation and its number of companies.
TIconeUsuarioPortal IconeDoUsuario(bool desativado, int empresas);

} // namespace tarvix
