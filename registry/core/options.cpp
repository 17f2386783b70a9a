/*
 * Translates between the office's stored parameters and the TOption record. Reading walks one
 * table of entries: each raw value is fetched through the caller's reader, joined and deciphered
 * where needed, converted by kind and assigned to its field; derived fields follow, since they
 * build on the table's results. Writing goes the other way, giving the name and value pairs to
 * store. Both directions share the lists of secret and split names, the cipher mark and the piece
 * size, so a change to any of these affects values already stored.
 */
#include "registry/core/options.h"

#include "framework/crypto/orvcrypt.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvexception.h"

namespace tarvix {

namespace {

// Marks a stored value as cipher text; values without it are read as they stand, so options
// written before passwords were enciphered keep working until they are saved again.
const QString kCipherMark = QStringLiteral("RC5:");

// Only Integer is converted by ReadOptionsFrom; Text and Boolean entries work from the string
// itself.
enum class Kind { Text, Integer, Boolean };

struct Entry {
    const char *name;
    Kind kind;
    // Also used when the stored text is empty or not a number: an empty DOMINIO_CONEXAO gives 1,
    // an unreadable ANEXO_EXPIRA gives 0.
    qint32 fallback; // integers
    // Gets both the text and the number on every call; each kind uses the one it needs.
    std::function<void(TOption &, const QString &, bool ok, qint32 number)> assign;
};

// The macros exist only for the table below and are undefined after it. NAME is the stored
// parameter, MEMBER the path inside TOption.
#define TEXT(NAME, MEMBER) \
    Entry{NAME, Kind::Text, 0, [](TOption &o, const QString &v, bool, qint32) { o.MEMBER = v; }}
#define INTEGER(NAME, MEMBER, DEFAULT) \
    Entry{NAME, Kind::Integer, DEFAULT, [](TOption &o, const QString &, bool, qint32 n) { o.MEMBER = n; }}
// Only an exact "T" is true; "t", "1" and an empty value are all false.
#define BOOLEAN(NAME, MEMBER) \
    Entry{NAME, Kind::Boolean, 0, [](TOption &o, const QString &v, bool, qint32) { o.MEMBER = v == QLatin1String("T"); }}

// Every parameter that feeds a field of TOption, in the record's order. The derived fields
// (PROSOFT_PROEMP, PROSOFT_EMP, DOMINIO_DSN) are filled after the table.
const std::vector<Entry> &Entries()
{
    // Built once, on first use. A new password needs its row here and its name in
    // SecretOptionNames, otherwise it is stored and read as plain text. DIR_TIPO_ASPLAN is written
    // out by hand because it also limits the range: a stored 5 becomes 1.
    static const std::vector<Entry> entries{
        TEXT("DIR_EXEC", Contmatic.DIR_EXEC),
        TEXT("USA_REC_FIN", Contmatic.USA_REC_FIN),
        BOOLEAN("GPS_CONT", Contmatic.GPS_CONT),
        Entry{"DIR_TIPO_ASPLAN", Kind::Integer, 1,
              [](TOption &o, const QString &, bool, qint32 n) { o.Asplan.DIR_TIPO_ASPLAN = (n == 1 || n == 2) ? n : 1; }},
        TEXT("DIR_ASPLAN", Asplan.DIR_ASPLAN),
        TEXT("DIR_ASPLAN_MOV", Asplan.DIR_ASPLAN_MOV),
        TEXT("PROSOFT_SERVER", Prosoft.PROSOFT_SERVER),
        TEXT("PROSOFT_DATABASE", Prosoft.PROSOFT_DATABASE),
        TEXT("PROSOFT_DRIVER", Prosoft.PROSOFT_DRIVER),
        TEXT("PROSOFT_USER", Prosoft.PROSOFT_USER),
        TEXT("PROSOFT_PASS", Prosoft.PROSOFT_PASS),
        TEXT("SUPER_SERVER", SuperSoft.SUPER_SERVER),
        TEXT("SUPER_PATH", SuperSoft.SUPER_PATH),
        TEXT("SUPER_USER", SuperSoft.SUPER_USER),
        TEXT("SUPER_PASS", SuperSoft.SUPER_PASS),
        TEXT("CONTROL_SERVER", ControllerPlus.CONTROL_SERVER),
        TEXT("CONTROL_PATH", ControllerPlus.CONTROL_PATH),
        TEXT("CONTROL_USER", ControllerPlus.CONTROL_USER),
        TEXT("CONTROL_PASS", ControllerPlus.CONTROL_PASS),
        TEXT("MASTERMAQ_CLIENTES", Mastermaq.MASTERMAQ_CLIENTES),
        TEXT("FOLHAMATIC_CLIENTES", Folhamatic.FOLHAMATIC_CLIENTES),
        TEXT("GLANDATA_SERVER", GlanData.GLANDATA_SERVER),
        TEXT("GLANDATA_PATH", GlanData.GLANDATA_PATH),
        TEXT("GLANDATA_USER", GlanData.GLANDATA_USER),
        TEXT("GLANDATA_PASS", GlanData.GLANDATA_PASS),
        INTEGER("ALTERDATA_BANCO", Alterdata.ALTERDATA_BANCO, 0),
        TEXT("ALTERDATA_SERVER", Alterdata.ALTERDATA_SERVER),
        TEXT("ALTERDATA_DIR", Alterdata.ALTERDATA_DIR),
        TEXT("ALTERDATA_USER", Alterdata.ALTERDATA_USER),
        TEXT("ALTERDATA_PASS", Alterdata.ALTERDATA_PASS),
        INTEGER("ALTERDATA_PORT", Alterdata.ALTERDATA_PORT, 0),
        TEXT("DOMINIO_SUFIXO", Dominio.DOMINIO_SUFIXO),
        INTEGER("DOMINIO_TP_ASESSO", Dominio.DOMINIO_TP_ASESSO, 2),
        TEXT("DOMINIO_SERVER", Dominio.DOMINIO_SERVER),
        TEXT("DOMINIO_DATABASE", Dominio.DOMINIO_DATABASE),
        TEXT("DOMINIO_USER", Dominio.DOMINIO_USER),
        TEXT("DOMINIO_PASS", Dominio.DOMINIO_PASS),
        INTEGER("DOMINIO_CONEXAO", Dominio.DOMINIO_CONEXAO, 1),
        TEXT("QUESTOR_SERVER", Questor.QUESTOR_SERVER),
        TEXT("QUESTOR_PATH", Questor.QUESTOR_PATH),
        TEXT("QUESTOR_USER", Questor.QUESTOR_USER),
        TEXT("QUESTOR_PASS", Questor.QUESTOR_PASS),
        TEXT("DEXION_SERVER", Dexion.DEXION_SERVER),
        TEXT("DEXION_PATH", Dexion.DEXION_PATH),
        TEXT("DEXION_USER", Dexion.DEXION_USER),
        TEXT("DEXION_PASS", Dexion.DEXION_PASS),
        TEXT("INTSYS_SERVER", IntSys.INTSYS_SERVER),
        TEXT("INTSYS_PATH", IntSys.INTSYS_PATH),
        TEXT("INTSYS_USER", IntSys.INTSYS_USER),
        TEXT("INTSYS_PASS", IntSys.INTSYS_PASS),
        TEXT("NETSPEED_PATH", NetSpeed.NETSPEED_PATH),
        TEXT("NETSPEED_SERVER_IB", NetSpeed.NETSPEED_SERVER_IB),
        TEXT("NETSPEED_PATH_IB", NetSpeed.NETSPEED_PATH_IB),
        TEXT("NETSPEED_USER_IB", NetSpeed.NETSPEED_USER_IB),
        TEXT("NETSPEED_PASS_IB", NetSpeed.NETSPEED_PASS_IB),
        TEXT("SCI_SERVER", SCI.SCI_SERVER),
        TEXT("SCI_PATH", SCI.SCI_PATH),
        TEXT("SCI_USER", SCI.SCI_USER),
        TEXT("SCI_PASS", SCI.SCI_PASS),
        TEXT("FORTES_LINHA", Fortes.FORTES_LINHA),
        TEXT("FORTES_USER", Fortes.FORTES_USER),
        TEXT("FORTES_PASS", Fortes.FORTES_PASS),
        TEXT("CORDILHEIRA_LINHA", Cordilheira.CORDILHEIRA_LINHA),
        TEXT("CORDILHEIRA_USER", Cordilheira.CORDILHEIRA_USER),
        TEXT("CORDILHEIRA_PASS", Cordilheira.CORDILHEIRA_PASS),
        TEXT("ATHENAS_SERVER_IB", Athenas.ATHENAS_SERVER_IB),
        TEXT("ATHENAS_PATH_IB", Athenas.ATHENAS_PATH_IB),
        TEXT("ATHENAS_USER_IB", Athenas.ATHENAS_USER_IB),
        TEXT("ATHENAS_PASS_IB", Athenas.ATHENAS_PASS_IB),
        TEXT("CHAVE_EXP", Exportacao.CHAVE_EXP),
        TEXT("SENHA_EXP", Exportacao.SENHA_EXP),
        INTEGER("ANEXO_EXPIRA", ANEXO_EXPIRA, 0),
        BOOLEAN("USA_PROXY", Proxy.USA_PROXY),
        BOOLEAN("PROXY_AUTH", Proxy.PROXY_AUTH),
        TEXT("PROXY_SERVER", Proxy.PROXY_SERVER),
        INTEGER("PROXY_PORTA", Proxy.PROXY_PORTA, 0),
        TEXT("PROXY_USER", Proxy.PROXY_USER),
        TEXT("PROXY_PASS", Proxy.PROXY_PASS),
    };
    return entries;
}

#undef TEXT
#undef INTEGER
#undef BOOLEAN

[[noreturn]] void RaiseReadFailure(const QString &parameter)
{
    RaiseOrvError(QStringLiteral("Não foi possível ler a opção \"%1\" do banco de dados.").arg(parameter));
}

// The raw value of one parameter; a failed read raises.
QString ReadRaw(const TOptionParamReader &read, const QString &name)
{
    // The reader reports failure through a special return value, which must be tested before
    // anything else, or it would be taken for the option's text.
    const QString value = read(name);
    if (value == TClsDBDataModule::ParamReadFailure())
        RaiseReadFailure(name);
    return value;
}

// Name of the parameter that holds the rest of a long value: "SCI_PASS" continues in "SCI_PASS2".
QString SecondName(const QString &parameter) { return parameter + QLatin1Char('2'); }

} // namespace

// The one list that decides which options are enciphered on saving and deciphered on reading.
// Names must be in upper case, as the lookup converts only the name it is asked about.
const QStringList &SecretOptionNames()
{
    static const QStringList names{
        QStringLiteral("PROSOFT_PASS"),    QStringLiteral("SUPER_PASS"),      QStringLiteral("CONTROL_PASS"),
        QStringLiteral("GLANDATA_PASS"),   QStringLiteral("ALTERDATA_PASS"),  QStringLiteral("DOMINIO_PASS"),
        QStringLiteral("QUESTOR_PASS"),    QStringLiteral("DEXION_PASS"),     QStringLiteral("INTSYS_PASS"),
        QStringLiteral("NETSPEED_PASS_IB"), QStringLiteral("SCI_PASS"),       QStringLiteral("FORTES_PASS"),
        QStringLiteral("CORDILHEIRA_PASS"), QStringLiteral("ATHENAS_PASS_IB"), QStringLiteral("SENHA_EXP"),
        QStringLiteral("PROXY_PASS"),
    };
    return names;
}

bool IsSecretOption(const QString &parameter) { return SecretOptionNames().contains(parameter.toUpper()); }

// These hold plain text that may run over into a second parameter. Secret options are split too,
// but are handled apart because they follow a different rule when read.
bool IsSplitOption(const QString &parameter)
{
    static const QStringList names{QStringLiteral("ALTERDATA_DIR"), QStringLiteral("FORTES_LINHA"),
                                   QStringLiteral("CORDILHEIRA_LINHA")};
    return names.contains(parameter.toUpper());
}

// Gives the parameters to write for one option: one pair for an ordinary option, two for a secret
// or split one. The label serves the error messages alone.
QList<QPair<QString, QString>> StoredOptionValues(const QString &parameter, const QString &value, const QString &label)
{
    const QString name = parameter.toUpper();
    const QString shown = label.isEmpty() ? name : label;
    QString stored = value;
    const bool secret = IsSecretOption(name);
    // An empty password stays empty, with neither mark nor cipher text, and so reads back as
    // empty.
    if (secret && !value.isEmpty())
        stored = kCipherMark + EncryptText(value);
    const bool split = secret || IsSplitOption(name);
    // The limit applies to what is stored, so for a password it counts the mark and the cipher
    // text, not the characters typed. That is why the password message gives no figures.
    const int room = split ? 2 * kParamValueSize : kParamValueSize;
    if (stored.size() > room) {
        if (secret)
            RaiseOrvError(QStringLiteral("A senha de \"%1\" é longa demais para ser gravada.").arg(shown));
        RaiseOrvError(QStringLiteral("O valor de \"%1\" tem %2 caracteres; o limite é %3.")
                          .arg(shown).arg(value.size()).arg(room));
    }
    // With N for kParamValueSize, a stored text of N + 5 characters puts N in the first parameter
    // and 5 in the second.
    QList<QPair<QString, QString>> pairs{{name, stored.left(kParamValueSize)}};
    // The second pair is returned even when its text is empty; saving it clears the tail of an
    // earlier, longer value that would otherwise be joined to the new one.
    if (split)
        pairs.append({SecondName(name), stored.mid(kParamValueSize)});
    return pairs;
}

// The inverse of StoredOptionValues. `second` is ignored for options that are neither secret nor
// split.
QString OptionValueFromStored(const QString &parameter, const QString &first, const QString &second)
{
    const QString name = parameter.toUpper();
    if (!IsSecretOption(name))
        return IsSplitOption(name) ? first + second : first;
    // A first piece shorter than the full size cannot have a continuation, so anything left in the
    // second parameter is disregarded. A split option that is not secret is joined regardless of
    // length.
    const QString whole = first.size() == kParamValueSize ? first + second : first;
    if (!whole.startsWith(kCipherMark))
        return whole; // written before passwords were enciphered
    const QString plain = DecryptText(whole.mid(kCipherMark.size()));
    // DecryptText signals failure by a fixed text. Raising here keeps that text from being used as
    // the password.
    if (plain == QLatin1String(TOrvCrypt::kInvalidText))
        RaiseOrvError(QStringLiteral("A senha gravada em \"%1\" não pôde ser decifrada.").arg(name));
    return plain;
}

// Fields are assigned one by one as they are read, so if a read or a decipherment raises, `option`
// keeps the values set up to that point. Callers should not use a record whose reading failed.
void ReadOptionsFrom(TOption &option, const TOptionParamReader &read)
{
    for (const Entry &entry : Entries()) {
        const QString name = QString::fromLatin1(entry.name);
        const QString first = ReadRaw(read, name);
        QString second;
        const bool secret = IsSecretOption(name);
        // A secret's second parameter is read only when the first is full, which matches the
        // joining rule in OptionValueFromStored and spares a read for short passwords.
        if (IsSplitOption(name) || (secret && first.size() == kParamValueSize))
            second = ReadRaw(read, SecondName(name));
        const QString value = OptionValueFromStored(name, first, second);
        bool ok = false;
        qint32 number = entry.fallback;
        if (entry.kind == Kind::Integer) {
            const int parsed = value.toInt(&ok);
            // The fallback stays in place unless the whole conversion succeeds.
            if (ok)
                number = parsed;
        }
        entry.assign(option, value, ok, number);
    }
    // Has to follow the loop, which sets PROSOFT_DATABASE. No separator is added: "data/" gives
    // "data/PROEMP".
    option.Prosoft.PROSOFT_PROEMP = option.Prosoft.PROSOFT_DATABASE + QStringLiteral("PROEMP");
    // Reset first, since the caller may pass a record filled by an earlier read.
    option.Prosoft.PROSOFT_EMP_COUNT = 0;
    for (int i = 0; i < 10; ++i) {
        const QString value = ReadRaw(read, QStringLiteral("PROSOFT_EMP%1").arg(i));
        // A value of blanks alone counts as empty; any other is kept as stored, outer spaces
        // included.
        option.Prosoft.PROSOFT_EMP[i] = value.trimmed().isEmpty() ? QString() : value;
        // The count is the highest filled position plus one, not the number of filled ones: with
        // only PROSOFT_EMP0 and PROSOFT_EMP3 filled it is 4, and a loop up to it meets empty
        // entries at 1 and 2.
        if (!value.trimmed().isEmpty())
            option.Prosoft.PROSOFT_EMP_COUNT = i + 1;
    }
    // Also depends on the loop, which reads the suffix: "01" gives "TARVIX01", an empty suffix
    // plain "TARVIX".
    option.Dominio.DOMINIO_DSN = QStringLiteral("TARVIX") + option.Dominio.DOMINIO_SUFIXO;
}

} // namespace tarvix
