/*
 * Turns short text descriptions of record layouts into the decoded form the Btrieve tables use. A
 * description is parsed into fields, written out as resource bytes with filler over the gaps, and
 * those bytes are then decoded with their own checks. ContmaticLayout runs this chain once per
 * name and keeps the result, behind a lock, for later callers. A mistake in a description
 * therefore raises when its layout is first asked for.
 */
#include "importers/contmatic/contmatic_layouts.h"

#include <map>
#include <mutex>

#include <QRegularExpression>

#include "platform/core/exceptions.h"

namespace tarvix {

namespace {

// One layout: its record length and the fields read, "Name:<kind><size>@<offset>" with kind
// T text, D date, L logical, S int16, I int32, A autoincrement int32, F float.
struct LayoutSource {
    const char *name;
    // The final filler runs up to this length, so it must be the full record length even when few
    // fields are listed.
    int recordLength;
    // Fields must be listed by rising offset. An empty text is allowed and gives one filler field
    // over the whole record.
    const char *fields;
};

// Client-import fields of CADGW and CADGWSLD sit where the movement fields leave room.
const LayoutSource kLayouts[] = {
    {"AUTONOMO", 850, "AutoID:A4@0 InscrInss_Numero:T25@272"},
    {"BASE13P1", 782, "Func:I4@0 Ano:S2@4 Mes:S2@6 ValorIRRF13Salario:F8@390"},
    {"BASE13P2", 790, "Func:I4@0 Ano:S2@4 Mes:S2@6 ValorIRRF13Salario:F8@390"},
    {"BASEADTO", 778, "Func:I4@0 Ano:S2@4 Mes:S2@6 ValorIRRFSalario:F8@374"},
    {"BASEFER", 652, "Func:I4@0 AqsId:I4@4 GozoNumero:S2@8 ValorIRRF:F8@338"},
    {"BASEFUN", 778, "Func:I4@0 Ano:S2@4 Mes:S2@6 ValorIRRFSalario:F8@374 ValorIRRF13Salario:F8@390"},
    {"BASERES", 962, "Func:I4@0 Ano:S2@4 Mes:S2@6 ValorIRRFSalario:F8@374"},
    {"CADGW", 849,
     "cadastroID:A4@0 Apelido:T8@4 RazaoSocial:T50@12 Cgc:T18@62 Cpf:T14@80 Inscest:T20@94 Ccm:T15@114 "
     "N4Extra:T4@129 Cep:T9@133 UF:T2@142 NoCasa:T10@144 Subdistr:T23@155 Endereco:T40@178 ComplCasa:T20@218 "
     "Bairro:T30@238 InicAtividade:T10@286 Cidade:T30@296 FoneResp:T20@326 NomeResp:T40@346 NumContFgts:T10@386 "
     "DataIssSimples:T10@400 Cae:T10@410 TipoEmpresa:S2@513 N3Extra:I4@665"},
    {"CADGWSLD", 316,
     "Apelido:T8@4 XavecadgwSld:T14@12 X1:T38@26 I1:I4@64 X2:T58@68 X3Extra:T60@126 X2Extra:T10@186 "
     "X4Extra:T60@196 X5Extra:T20@256"},
    {"CIDSPL", 313, "Codigo:I4@0 ME:F8@49 MEIcms:F8@65"},
    {"CPREV", 324, "Mes:I4@4 RecBrutaDgt:F8@16 RecBrutaAtm:F8@24 Aliquota:F8@48 Contribuicao:F8@56"},
    {"CRONTE", 2259,
     "Origem:S2@0 ES:S2@2 ValorNota:F8@75 VrIrf:F8@91 Temretido:S2@113 "
     "Pagto1:T10@738 Pagto2:T10@748 Pagto3:T10@758 Pagto4:T10@768 Pagto5:T10@778 Pagto6:T10@788 Pagto7:T10@798 "
     "Pagto8:T10@808 Pagto9:T10@818 D01_T01:I4@1314 D01_T02:I4@1318 D01_T03:I4@1322 "
     "D01_V01:F8@1338 D01_V02:F8@1346 D01_V03:F8@1354 D02_V01:F8@1410 D02_V02:F8@1418 D02_V03:F8@1426 "
     "D03_V01:F8@1482 D03_V02:F8@1490 D03_V03:F8@1498 D04_V01:F8@1554 D04_V02:F8@1562 D04_V03:F8@1570 "
     "D05_V01:F8@1626 D05_V02:F8@1634 D05_V03:F8@1642 D06_V01:F8@1698 D06_V02:F8@1706 D06_V03:F8@1714 "
     "D07_V01:F8@1770 D07_V02:F8@1778 D07_V03:F8@1786 D08_V01:F8@1842 D08_V02:F8@1850 D08_V03:F8@1858 "
     "D09_V01:F8@1914 D09_V02:F8@1922 D09_V03:F8@1930 I3EXTRA:I4@2235"},
    {"EFDCOMP2", 706, "Mes:S2@2 tipoRec:S2@4 BCPis:F8@206 X1Extra:T10@486"},
    {"EMPFOLHA", 190, "CadastroID:I4@0 RegimePagto:S2@66 CodExtra3:S2@74"},
    {"FERIAFUN", 58, "AqsId:A4@0 Func:I4@4 InicialPerAqs:D4@8"},
    {"FISCRTD", 250, ""},
    {"FISCSLD", 412,
     "Vl1:F8@0 Vl2:F8@8 Vl3:F8@16 vl4:F8@24 Vl5:F8@32 Vl6:F8@40 Vl7:F8@48 VL8:F8@56 VL9:F8@64 I1:S2@82 I2:S2@84 "
     "I3:S2@86 X4:T50@294 xaveFiscSld:T14@394"},
    {"FUNC", 10733, "FuncID:A4@0 Pis:T15@308 DataRescisao:D4@482 TipoSalario:S2@510"},
    {"G5GENANO", 444, "Tipo:S2@0 Mes:S2@2 Xave:T10@4 *Vr:35:F8@14 Txt01:T10@294"},
    {"HISTFPAS", 272, "CadastroID:I4@0 Data:D4@8 CodGPS:S2@54"},
    {"ISS", 280, "CodServ:I4@4 Mes:S2@29 Aliq:F8@67 Iss:F8@75 Tipo:S2@83 BaseCalc:F8@157 F1Extra:F8@204"},
    {"LANCREC", 382,
     "Mes:S2@0 Rec16:T12@2 Rec8:T12@14 Serv8:T12@26 Serv16:T12@38 Serv32:T12@50 IRFonte:T12@74 IsentoPis:T12@98 "
     "Compras:T12@122 GanhoCap:F8@134 RecFinac:F8@150 IRFonteFinanc:F8@158 DeducaoPat:F8@166 DeducaoVT:F8@174 "
     "DeducaoAudioVisual:F8@182 DeducaoAtivCult:F8@190 DeducaoFundoCrianca:F8@198 CompensarIR:F8@206 "
     "CSocComp:F8@222 RendaVariavel:F8@230 LucroInflac:F8@238 AliqLucroInflac:F8@246 F1Extra:F8@270 "
     "X2Extra:T12@346 X3Extra:T12@358 X4Extra:T12@370"},
    {"NOTACOMP", 801, ""},
    {"PCRECSLD", 270, ""},
    {"PERAUX", 252, "Func:I4@0 InicialPerAqs:D4@4 Data1:D4@76 Data2:D4@80 Data3:D4@84"},
    {"PGGUIAS", 93,
     "Ano:S2@0 Mes:S2@2 Local:I4@4 Segurados:F8@13 Empresas:F8@21 Terceiros:F8@29 Deducoes:F8@37"},
    {"RECEMPTI", 416, "Competencia:D4@4 RecBrTotConf:F8@16 INSS:F8@128 INSSVlrPatr:F8@136"},
    {"RESIDANO", 146,
     "Ano:S2@0 ResidIR:F8@2 ResidCSOC:F8@26 ResidSIMPLES:F8@34 ResidIPImensal:F8@46 F1Extra:F8@82 F2Extra:F8@90"},
    {"RTD", 1288, ""},
    {"VENCTO", 113, ""},
};

// One field after parsing, with runs already expanded; size and offset are in bytes within the
// record.
struct FieldSource {
    QString name;
    QChar kind;
    int size = 0;
    int offset = 0;
};

// Ignores case and raises for an unknown name, so callers can use the reference without a test. It
// points into the constant table and stays valid.
const LayoutSource &SourceOf(const QString &name)
{
    for (const LayoutSource &l : kLayouts)
        if (name.compare(QLatin1String(l.name), Qt::CaseInsensitive) == 0)
            return l;
    throw Exception(QStringLiteral("Layout de arquivo Contmatic desconhecido: %1.").arg(name));
}

// "Cgc:T18@62" gives one text field of 18 bytes at offset 62. "*Vr:35:F8@14" gives Vr01 at 14,
// Vr02 at 22 and so on to Vr35 at 286, which ends at 294, where Txt01 begins.
std::vector<FieldSource> ParseFields(const LayoutSource &layout)
{
    // The groups are the star, name, run count, kind, size and offset. The pattern covers the
    // whole entry, so a typing error raises instead of shifting a field unnoticed.
    static const QRegularExpression entry(QStringLiteral("^(\\*?)([A-Za-z0-9_]+):(?:(\\d+):)?([TDLSIAF])(\\d+)@(\\d+)$"));
    std::vector<FieldSource> fields;
    for (const QString &part : QString::fromLatin1(layout.fields).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = entry.match(part);
        if (!m.hasMatch())
            throw Exception(QStringLiteral("Layout %1: campo mal descrito \"%2\".").arg(QLatin1String(layout.name), part));
        const int size = m.captured(5).toInt();
        const int offset = m.captured(6).toInt();
        if (m.captured(1).isEmpty()) {
            fields.push_back({m.captured(2), m.captured(4).at(0), size, offset});
            continue;
        }
        // a run of numbered fields: Vr01, Vr02, ...
        const int count = m.captured(3).toInt();
        // Each field of the run starts where the one before it ends, and the number is padded to
        // two digits because it is part of the name used for lookups.
        for (int n = 1; n <= count; ++n)
            fields.push_back({m.captured(2) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')), m.captured(4).at(0),
                              size, offset + size * (n - 1)});
    }
    return fields;
}

// Writes the low byte first and keeps 16 bits. The longest record here, 10733 bytes, fits.
void PutU16(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// The length takes one byte, hence the cut at 255.
void PutShortString(QByteArray &out, const QString &text)
{
    const QByteArray bytes = text.toLatin1().left(255);
    out.append(char(bytes.size()));
    out.append(bytes);
}

// The codes written for one field; size here is the logical size, while the bytes taken in the
// record are written separately.
struct Encoding {
    int dataType, flags, size, btrieveType;
};

// Maps a kind letter to its resource codes. Dates, logicals, integers and floats have a fixed
// logical size; text and autoincrement fields use the stored one.
Encoding EncodingOf(QChar kind, int stored)
{
    switch (kind.toLatin1()) {
    case 'D': return {2, 0, 4, 3};
    case 'L': return {4, 0, 4, 7};
    case 'S': return {5, 0, 2, 1};
    case 'I': return {6, 0, 4, 1};
    // A two-byte counter is typed int16, any other int32; flag 29 marks it as autoincrement.
    case 'A': return {stored == 2 ? 5 : 6, 29, stored, 15};
    case 'F': return {7, 0, 8, 2};
    // Text, including the filler fields, ends up here.
    default: return {1, 0, stored, 0};
    }
}

// Reads the resource from front to back, checking the remaining length before each read, so a
// truncated resource raises instead of reading past its end.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : bytes_(bytes) {}
    int U16()
    {
        Need(2);
        // The casts to quint8 stop bytes from 0x80 up from turning negative: 0x90 0x01 must give
        // 400.
        const int v = quint8(bytes_[at_]) | (quint8(bytes_[at_ + 1]) << 8);
        at_ += 2;
        return v;
    }
    QString ShortString()
    {
        // Checked twice: first for the length byte, then for as many bytes as it announces.
        Need(1);
        const int n = quint8(bytes_[at_++]);
        Need(n);
        const QString text = QString::fromLatin1(bytes_.constData() + at_, n);
        at_ += n;
        return text;
    }
    QByteArray Raw(int n)
    {
        Need(n);
        const QByteArray raw = bytes_.mid(at_, n);
        at_ += n;
        return raw;
    }
    // Looks ahead without moving. Near the end of the data the piece is shorter than five bytes
    // and does not match, so a resource without the end mark goes on to the next read and raises
    // there.
    bool AtEnd(const char *mark) const { return bytes_.mid(at_, 5) == QByteArray(mark, 5); }

private:
    void Need(int n) const
    {
        if (at_ + n > bytes_.size())
            throw Exception(QStringLiteral("Layout de arquivo truncado."));
    }
    // A reference, not a copy: the bytes must outlive the reader.
    const QByteArray &bytes_;
    int at_ = 0;
};

} // namespace

QStringList ContmaticLayoutNames()
{
    QStringList names;
    for (const LayoutSource &l : kLayouts)
        names << QLatin1String(l.name);
    return names;
}

int ContmaticRecordLength(const QString &name) { return SourceOf(name).recordLength; }

// Writes the listed fields and fills every gap, so the fields cover the record without holes. For
// BASE13P1 the fields at 0, 4 and 6 end at 8, "Reservado8" covers 382 bytes up to
// ValorIRRF13Salario at 390, and "Reservado398" covers the last 384 up to 782.
QByteArray ContmaticLayoutResource(const QString &name)
{
    const LayoutSource &source = SourceOf(name);
    QByteArray out;
    PutShortString(out, QLatin1String(source.name));
    // The zero byte belongs to the version mark; DecodificaLayout compares all five bytes.
    out.append("0002", 4).append('\0');
    // Fillers and real fields share one numbering, and "at" is the first byte not yet covered.
    int number = 0, at = 0;
    // The order of these writes is the format itself; DecodificaLayout reads the same sequence
    // back, so both must change together.
    const auto put = [&](const QString &fieldName, QChar kind, int stored, int offset) {
        const Encoding e = EncodingOf(kind, stored);
        PutU16(out, ++number);
        PutShortString(out, fieldName);
        PutU16(out, e.dataType);
        PutU16(out, e.flags);
        PutU16(out, e.size);
        PutU16(out, 0);
        PutU16(out, offset);
        PutU16(out, stored);
        PutU16(out, e.btrieveType);
        PutU16(out, stored);
    };
    const auto fill = [&](int upTo) {
        // The offset in the name keeps filler names distinct within a layout.
        if (upTo > at)
            put(QStringLiteral("Reservado%1").arg(at), QLatin1Char('T'), upTo - at, at);
        at = std::max(at, upTo);
    };
    for (const FieldSource &f : ParseFields(source)) {
        // Catches overlapping fields and also fields listed out of offset order.
        if (f.offset < at)
            throw Exception(QStringLiteral("Layout %1: o campo %2 sobrepõe o anterior.").arg(QLatin1String(source.name), f.name));
        fill(f.offset);
        put(f.name, f.kind, f.size, f.offset);
        at = f.offset + f.size;
    }
    // Must come before the last fill, which does nothing when the fields already run past the
    // record end.
    if (at > source.recordLength)
        throw Exception(QStringLiteral("Layout %1 maior que o registro.").arg(QLatin1String(source.name)));
    fill(source.recordLength);
    out.append("ABCD", 4).append('\0');
    return out;
}

// Checks numbering, type and position field by field. The total is not compared with a record
// length here; for the shipped layouts the encoder has already filled up to it.
TBtrieveLayout DecodificaLayout(const QByteArray &resource)
{
    Reader r(resource);
    TBtrieveLayout layout;
    layout.TableName = r.ShortString();
    const QByteArray version = r.Raw(5);
    if (version == QByteArray("0001\0", 5))
        throw Exception(QStringLiteral("Error - Resource [") + layout.TableName +
                        QStringLiteral("]  in old format. Re-compile with RESMAIN.EXE"));
    if (version != QByteArray("0002\0", 5))
        throw Exception(QStringLiteral("Layout %1 em versão desconhecida.").arg(layout.TableName));
    // "next" is the offset where the coming field has to start, 0 for the first one.
    int expected = 1, next = 0;
    while (!r.AtEnd("ABCD\0")) {
        if (r.U16() != expected++)
            throw Exception(QStringLiteral("Layout %1 com campos fora de ordem.").arg(layout.TableName));
        TBtrieveField field;
        field.Name = r.ShortString().left(31);
        // Values that are not kept still have to be read, since each read moves the position for
        // the one after it.
        const int dataType = r.U16();
        r.U16(); // flags
        r.U16(); // logical size
        r.U16(); // decimals
        field.Offset = r.U16();
        field.Size = r.U16();
        r.U16(); // Btrieve type
        r.U16(); // Btrieve length
        // Protects the cast to TBtrieveFieldKind below, which takes the number as it is.
        if (dataType < 1 || dataType > 7)
            throw Exception(QStringLiteral("Layout %1: tipo de campo %2 desconhecido.").arg(layout.TableName).arg(dataType));
        // A gap or an overlap raises, because later fields would then be read from the wrong
        // bytes.
        if (field.Offset != next)
            throw Exception(QStringLiteral("Layout %1: o campo %2 não segue o anterior.").arg(layout.TableName, field.Name));
        next = field.Offset + field.Size;
        field.Kind = TBtrieveFieldKind(dataType);
        layout.Fields.push_back(field);
    }
    return layout;
}

// The returned reference stays valid for the life of the program: entries are never removed, and a
// std::map does not move its elements when others are added.
const TBtrieveLayout &ContmaticLayout(const QString &name)
{
    static std::mutex lock;
    static std::map<QString, TBtrieveLayout> decoded;
    const QString key = name.toUpper();
    // Held during decoding too, so two threads asking for the same new layout decode it once. If
    // decoding raises, nothing is stored and the next call tries again.
    std::lock_guard<std::mutex> guard(lock);
    auto it = decoded.find(key);
    if (it == decoded.end())
        it = decoded.emplace(key, DecodificaLayout(ContmaticLayoutResource(key))).first;
    return it->second;
}

} // namespace tarvix
