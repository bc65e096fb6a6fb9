#include "tools/make-art/ManualArt.h"

#include "core/ResourceIds.h"
#include "core/Version.h"
#include "tools/make-art/ArtKit.h"
#include "tools/make-art/IconArt.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace art {

namespace {

constexpr int kWidth = 705;
constexpr int kHeight = 682;
constexpr int kMargin = 22;

// Colours of the manual: white body text, the program's pale cyan for headings, amber for keys.
const QColor kBody(232, 238, 246);
const QColor kHeading(225, 255, 255);
const QColor kAccent(255, 208, 110);
const QColor kMuted(150, 168, 190);

// HTML fragments for the rich-text helper.
QString key(const QString& text)
{
    return QString("<b><span style=\"color:#ffd06e\">%1</span></b>").arg(text.toHtmlEscaped());
}
QString quoted(const QString& text)
{
    return QString("<span style=\"color:#e1ffff\">\"%1\"</span>").arg(text.toHtmlEscaped());
}
QString strong(const QString& text)
{
    return QString("<b><span style=\"color:#ffffff\">%1</span></b>").arg(text.toHtmlEscaped());
}

class Page
{
public:
    Page(int number, const QString& title, const QString& iconDir)
        : m_image(kWidth, kHeight, QImage::Format_RGB32), m_iconDir(iconDir)
    {
        background();
        m_painter.begin(&m_image);
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setRenderHint(QPainter::TextAntialiasing);
        header(number, title);
        footer(number);
    }

    QPainter& painter() { return m_painter; }

    QImage finish()
    {
        m_painter.end();
        return m_image;
    }

    QImage icon(int id) const
    {
        QImage image(QString("%1/%2.png").arg(m_iconDir).arg(id));
        return image.isNull() ? boardIcon(id, 24) : image; // the real files, when they have been written
    }

    // A panel with a heading; returns the area under the heading.
    QRectF card(const QRectF& r, const QString& heading)
    {
        QPainter& p = m_painter;
        p.save();
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0.0, QColor(30, 42, 66, 235));
        fill.setColorAt(1.0, QColor(20, 28, 46, 235));
        p.setPen(QPen(QColor(90, 120, 160, 150), 1.0));
        p.setBrush(fill);
        p.drawRoundedRect(r, 8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(r.left() + 14, r.top() + 13, 4, 16), 2, 2);
        p.setFont(font(16, true));
        p.setPen(kHeading);
        p.drawText(QPointF(r.left() + 26, r.top() + 27), heading);
        p.restore();
        return r.adjusted(14, 40, -14, -12);
    }

    double text(const QPointF& at, double width, const QString& html, double size = 13.5,
                const QColor& colour = kBody)
    {
        return richText(m_painter, at, width, html, font(size), colour);
    }

    // A key cap such as Del or 7.
    QRectF keyCap(const QPointF& topLeft, const QString& label, double minWidth = 30)
    {
        QPainter& p = m_painter;
        const QFont f = font(13, true);
        const double w = std::max(minWidth, QFontMetricsF(f).horizontalAdvance(label) + 16);
        const QRectF r(topLeft, QSizeF(w, 28));
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 120));
        p.drawRoundedRect(r.translated(0, 2.5), 5, 5);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0.0, QColor(246, 246, 240));
        g.setColorAt(1.0, QColor(186, 188, 192));
        p.setPen(QPen(QColor(70, 74, 84), 1.0));
        p.setBrush(g);
        p.drawRoundedRect(r, 5, 5);
        p.setFont(f);
        p.setPen(QColor(30, 30, 36));
        p.drawText(r, Qt::AlignCenter, label);
        p.restore();
        return r;
    }

    // A board button as the program draws it: metal face, icon above several lines of text.
    void slotButton(const QRectF& r, int iconId, const QStringList& lines, double textSize = 11.5)
    {
        QPainter& p = m_painter;
        p.save();
        QLinearGradient metal(r.topLeft(), r.bottomRight());
        metal.setColorAt(0.0, QColor(236, 238, 242));
        metal.setColorAt(0.5, QColor(196, 200, 206));
        metal.setColorAt(1.0, QColor(150, 154, 162));
        p.setPen(QPen(QColor(40, 44, 52), 1.0));
        p.setBrush(metal);
        p.drawRoundedRect(r, 3, 3);
        // The kit's diagonal strokes, faintly.
        p.setClipRect(r.adjusted(1, 1, -1, -1));
        p.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
        for (double d = -r.height(); d < r.width(); d += 7)
            p.drawLine(QPointF(r.left() + d, r.bottom()), QPointF(r.left() + d + r.height(), r.top()));
        p.setClipping(false);
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.0));
        p.drawLine(r.topLeft() + QPointF(2, 1), r.topRight() + QPointF(-2, 1));

        const QImage ic = icon(iconId);
        const double lineH = textSize + 3;
        const double total = 24 + 3 + lineH * lines.size();
        double y = r.center().y() - total / 2;
        p.drawImage(QPointF(std::round(r.center().x() - 12), std::round(y)), ic);
        y += 27;
        p.setFont(font(textSize, false));
        p.setPen(QColor(16, 16, 20));
        for (const QString& line : lines) {
            p.drawText(QRectF(r.left(), y, r.width(), lineH), Qt::AlignHCenter | Qt::AlignVCenter, line);
            y += lineH;
        }
        p.restore();
    }

    void checkBox(const QPointF& at, const QString& label, bool checked, bool greenField = false,
                  const QColor& labelColour = QColor(255, 255, 255))
    {
        QPainter& p = m_painter;
        p.save();
        const QFont f = font(13);
        if (greenField) {
            const double w = QFontMetricsF(f).horizontalAdvance(label) + 30;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 255, 0));
            p.drawRect(QRectF(at.x() - 4, at.y() - 3, w, 20));
        }
        const QRectF box(at.x(), at.y(), 14, 14);
        p.setPen(QPen(QColor(60, 64, 72), 1.0));
        p.setBrush(QColor(252, 252, 252));
        p.drawRect(box);
        if (checked) {
            p.setPen(QPen(QColor(20, 20, 24), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(box.left() + 3, box.top() + 7.5);
            tick.lineTo(box.left() + 6, box.top() + 10.5);
            tick.lineTo(box.left() + 11, box.top() + 3.5);
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
        p.setFont(f);
        p.setPen(greenField ? QColor(0, 0, 0) : labelColour);
        p.drawText(QPointF(at.x() + 20, at.y() + 12), label);
        p.restore();
    }

    void pushButton(const QRectF& r, const QString& label)
    {
        QPainter& p = m_painter;
        p.save();
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0.0, QColor(250, 250, 250));
        g.setColorAt(1.0, QColor(214, 216, 222));
        p.setPen(QPen(QColor(110, 114, 124), 1.0));
        p.setBrush(g);
        p.drawRoundedRect(r, 3, 3);
        p.setFont(font(12.5));
        p.setPen(QColor(20, 20, 24));
        p.drawText(r, Qt::AlignCenter, label);
        p.restore();
    }

    // A numbered callout disc; a negative number gives an "i" for a note.
    void badge(const QPointF& c, int n)
    {
        QPainter& p = m_painter;
        p.save();
        p.setPen(QPen(QColor(40, 20, 0), 1.0));
        p.setBrush(kAccent);
        p.drawEllipse(c, 10, 10);
        p.setFont(font(12, true));
        p.setPen(QColor(40, 20, 0));
        p.drawText(QRectF(c.x() - 10, c.y() - 10, 20, 20), Qt::AlignCenter,
                   n < 0 ? QString("i") : QString::number(n));
        p.restore();
    }

    void arrow(const QPointF& from, const QPointF& to, const QColor& colour = kAccent)
    {
        QPainter& p = m_painter;
        p.save();
        p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(from, to);
        const QLineF line(to, from);
        const double a = std::atan2(line.dy(), line.dx());
        QPolygonF head;
        head << to << to + QPointF(std::cos(a + 0.45) * 9, std::sin(a + 0.45) * 9)
             << to + QPointF(std::cos(a - 0.45) * 9, std::sin(a - 0.45) * 9);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(head);
        p.restore();
    }

private:
    void background()
    {
        for (int y = 0; y < kHeight; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            const double t = static_cast<double>(y) / kHeight;
            const QColor base = mix(QColor(18, 26, 44), QColor(8, 12, 22), t);
            for (int x = 0; x < kWidth; ++x) {
                const double n = (fbm(x / 120.0, y / 120.0, 3, 184) - 0.5) * 0.18;
                const double f = 1.0 + n;
                row[x] = qRgb(std::clamp(static_cast<int>(base.red() * f), 0, 255),
                              std::clamp(static_cast<int>(base.green() * f), 0, 255),
                              std::clamp(static_cast<int>(base.blue() * f), 0, 255));
            }
        }
        vignette(m_image, 0.45, 0.5);
    }

    // Title on the left; the top-right corner is left dark for the dialog's version and credit labels.
    void header(int number, const QString& title)
    {
        QPainter& p = m_painter;
        p.save();
        p.setFont(font(12, true));
        p.setPen(kAccent);
        p.drawText(QPointF(kMargin, 26), QString("사용법  %1 / 5").arg(number));
        p.setFont(font(24, true));
        p.setPen(QColor(255, 255, 255));
        p.drawText(QPointF(kMargin, 56), title);
        QLinearGradient rule(kMargin, 0, 470, 0);
        rule.setColorAt(0.0, kAccent);
        rule.setColorAt(1.0, withAlpha(kAccent, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(rule);
        p.drawRect(QRectF(kMargin, 64, 450, 2));
        p.restore();
    }

    // Page dots at the bottom left; the right half of the bottom strip holds the dialog's buttons.
    void footer(int number)
    {
        QPainter& p = m_painter;
        p.save();
        for (int i = 1; i <= 5; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(i == number ? kAccent : QColor(90, 104, 130));
            p.drawEllipse(QPointF(kMargin + 6 + (i - 1) * 16, kHeight - 22), i == number ? 4.5 : 3.5,
                          i == number ? 4.5 : 3.5);
        }
        p.setFont(font(12));
        p.setPen(kMuted);
        p.drawText(QPointF(kMargin + 90, kHeight - 17),
                   number < 5 ? QString("\"다음 설명\"이나 → 키는 다음 장으로, ← 키는 앞 장으로 갑니다.")
                              : QString("\"다음 설명\"이나 → 키는 처음으로, ← 키는 앞 장으로 갑니다."));
        p.restore();
    }

    QImage m_image;
    QPainter m_painter;
    QString m_iconDir;
};

using namespace vek::res;

// ---- 1: keys -----------------------------------------------------------------------------------

QImage keysPage(const QString& iconDir)
{
    Page page(1, "키 배치와 사용법", iconDir);

    // 혈풍사막: the keypad block.
    const QRectF left = page.card(QRectF(kMargin, 82, 318, 300), "혈풍사막 — 키패드 그대로");
    const char* desert[3][2] = {{"[7 Key]", "혈돼"}, {"[8 Key]", "중앙 돼지1"}, {"[9 Key]", "언덕 돼지"}};
    const char* desert2[3][2] = {
        {"[4 Key]", "무막 뒤 사갈"}, {"[5 Key]", "중앙 돼지2"}, {"[6 Key]", "혼막 사갈"}};
    const char* desert3[3][2] = {
        {"[1 Key]", "무막 옆 사갈"}, {"[2 Key]", "흰길 사갈"}, {"[3 Key]", "지휘 사갈"}};
    const char*(*rows[3])[2] = {desert, desert2, desert3};
    const double bw = 92;
    const double bh = 70;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QRectF b(left.left() + 4 + c * (bw + 6), left.top() + 2 + r * (bh + 6), bw, bh);
            page.slotButton(b, kIconIdle,
                            {QString::fromUtf8(rows[r][c][0]), QString::fromUtf8(rows[r][c][1])});
        }
    }
    page.text(QPointF(left.left(), left.top() + 3 * (bh + 6) + 2), left.width(),
              "사갈(1·2·3·4·6)과 돼지(5·7·8·9), 아홉 자리", 12, kMuted);

    // 부유도: two rows.
    const QRectF right =
        page.card(QRectF(kMargin + 330, 82, kWidth - 2 * kMargin - 330, 300), "부유도 — 두 줄");
    const char* bossTop[3][2] = {{"[4 Key]", "폭열신조"}, {"[5 Key]", "월석고룡"}, {"[6 Key]", "수호신장"}};
    const char* bossLow[3][2] = {{"[1 Key]", "빙백신조"}, {"[2 Key]", "대왕고룡"}, {"[3 Key]", "월각수"}};
    const double cw = 98;
    const double ch = 84;
    for (int c = 0; c < 3; ++c) {
        page.slotButton(QRectF(right.left() + 2 + c * (cw + 5), right.top() + 2, cw, ch), kIconIdle,
                        {QString::fromUtf8(bossTop[c][0]), QString::fromUtf8(bossTop[c][1])});
        page.slotButton(QRectF(right.left() + 2 + c * (cw + 5), right.top() + ch + 10, cw, ch), kIconIdle,
                        {QString::fromUtf8(bossLow[c][0]), QString::fromUtf8(bossLow[c][1])});
    }
    page.text(QPointF(right.left(), right.top() + 2 * ch + 18), right.width(),
              "키패드 1~6 만 씁니다. 7·8·9 는 이 탭에서 아무 일도 하지 않습니다.", 12, kMuted);

    // How to use it.
    const QRectF how = page.card(QRectF(kMargin, 394, kWidth - 2 * kMargin, 236), "이렇게 씁니다");
    struct Row
    {
        QStringList caps;
        QString html;
    };
    const Row list[] = {
        {{"1", "…", "9"},
         "몬스터를 잡으면 그 자리의 " + strong("숫자 키패드") +
             " 키를 누르세요. 게임 창이 앞에 있어도 됩니다. " + quoted("마우스 사용") +
             "이 켜져 있으면 버튼을 눌러도 됩니다. 그 자리의 타이머가 시작됩니다."},
        {{"1", "1"},
         strong("같은 키를 빠르게 두 번") +
             "(0.2초 안에) 누르면 그 타이머 하나만 지워집니다. 잘못 눌렀을 때 쓰세요."},
        {{"Del"},
         key("Delete") + " 키나 " + quoted("리셋") + " 버튼은 지금 보이는 보드의 타이머를 모두 지웁니다."},
        {{"−"},
         "키패드 " + key("빼기(-)") + " 키로 " + quoted("- 10 초") +
             "를 켜고 끕니다. 켜져 있는 동안 자리 키를 누르면 그 "
             "타이머가 10초 당겨지고 " +
             key("(-10)") + "이 붙습니다. 늦게 누른 만큼 바로잡을 때 쓰세요."},
        {{"i"},
         "키는 " + strong("지금 열려 있는 탭의 보드에만") + " 듣습니다. 키를 바꾸려면 3장의 " +
             quoted("키 설정") + "."},
    };
    double y = how.top();
    for (const Row& row : list) {
        double x = how.left();
        for (const QString& cap : row.caps) {
            if (cap == "i") {
                page.badge(QPointF(x + 14, y + 14), -1);
                x += 32;
                continue;
            }
            if (cap == "…") {
                page.painter().setPen(kMuted);
                page.painter().setFont(font(13, true));
                page.painter().drawText(QPointF(x + 1, y + 19), "…");
                x += 16;
                continue;
            }
            x = page.keyCap(QPointF(x, y), cap, 28).right() + 4;
        }
        const double textLeft = how.left() + 104;
        const double used = page.text(QPointF(textLeft, y + 4), how.right() - textLeft, row.html, 13);
        y += std::max(34.0, used + 10);
    }
    return page.finish();
}

// ---- 2: icons and fields -----------------------------------------------------------------------

QImage iconsPage(const QString& iconDir)
{
    Page page(2, "아이콘과 화면 읽는 법", iconDir);
    QPainter& p = page.painter();

    const QRectF states = page.card(QRectF(kMargin, 82, 436, 330), "버튼의 아이콘");
    struct Legend
    {
        QList<int> icons;
        QString mark;
        QColor colour;
        QString html;
    };
    const Legend legend[] = {
        {{kIconCounting},
         "▷DIE◁",
         QColor(200, 200, 210),
         "몬스터가 죽어 있음. 다시 나올 때까지 남은 시간이 줄어듭니다 (예: 6분 40초)."},
        {{kIconReadyRed, kIconReadyGreen},
         "▷▶READY◀◁",
         QColor(255, 214, 80),
         "나오기 10초 전. 빨강·초록 번개가 번갈아 깜박이고 " + strong("알람") + "이 울립니다."},
        {{kIconLive},
         "▶▶LIVE◀◀",
         QColor(120, 240, 130),
         "몬스터가 나왔음. 시간이 음수로 늘어납니다 (예: -35초). 잡으면 다시 키를 누르세요."},
        {{kIconIdle}, "대기", QColor(150, 200, 255), "아무 타이머도 없음. 키나 버튼 입력을 기다립니다."},
    };
    double y = states.top() + 2;
    for (const Legend& l : legend) {
        double x = states.left() + 2;
        for (int id : l.icons) {
            p.drawImage(QPointF(x, y + 2), page.icon(id));
            x += 28;
        }
        p.setFont(font(14, true));
        p.setPen(l.colour);
        p.drawText(QPointF(states.left() + 62, y + 19), l.mark);
        const double used = page.text(QPointF(states.left() + 62, y + 26), states.width() - 64, l.html, 13);
        y += used + 38;
    }

    // Example buttons on the right.
    const QRectF sample = page.card(QRectF(kMargin + 446, 82, kWidth - 2 * kMargin - 446, 330), "버튼 예");
    const double bw = sample.width() - 8;
    page.slotButton(QRectF(sample.left() + 4, sample.top(), bw, 88), kIconCounting,
                    {"[1 Key]", "무막 옆 사갈", "▷DIE◁", "6분 40초"});
    page.slotButton(QRectF(sample.left() + 4, sample.top() + 94, bw, 88), kIconReadyRed,
                    {"[2 Key]", "흰길 사갈", "▷▶READY◀◁", "7초(-10)"});
    page.slotButton(QRectF(sample.left() + 4, sample.top() + 188, bw, 88), kIconLive,
                    {"[7 Key]", "혈돼", "▶▶LIVE◀◀", "-3초"});

    // The top strip of a board, with callouts.
    const QRectF top = page.card(QRectF(kMargin, 424, kWidth - 2 * kMargin, 208), "보드 위쪽");
    const QRectF clock(top.left() + 4, top.top() + 2, 250, 22);
    p.setPen(QPen(QColor(90, 94, 104), 1.0));
    p.setBrush(QColor(240, 240, 240));
    p.drawRect(clock);
    p.setFont(font(13));
    p.setPen(QColor(10, 10, 10));
    p.drawText(clock, Qt::AlignCenter, "현재 시간 : 12:34:56");
    const QRectF summary(top.left() + 4, top.top() + 30, 250, 60);
    p.setPen(QPen(QColor(90, 94, 104), 1.0));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(summary);
    p.setFont(font(12.5));
    p.setPen(QColor(10, 10, 10));
    const char* lines[] = {"2분 5초 뒤 [흰길 사갈]", "6분 12초 뒤 [혼막 사갈]", "13분 40초 뒤 [혈돼]"};
    for (int i = 0; i < 3; ++i)
        p.drawText(QPointF(summary.left() + 6, summary.top() + 17 + i * 18), QString::fromUtf8(lines[i]));
    const QRectF reset(top.left() + 268, top.top() + 2, 110, 22);
    page.pushButton(reset, "리셋");
    page.checkBox(QPointF(top.left() + 276, top.top() + 44), "- 10 초", true, true);
    page.badge(QPointF(clock.left() + 8, clock.top() - 2), 1);
    page.badge(QPointF(summary.right() - 2, summary.top() - 2), 2);
    page.badge(QPointF(reset.right() - 2, reset.top() - 2), 3);
    page.badge(QPointF(top.left() + 372, top.top() + 50), 4);

    const double tx = top.left() + 396;
    const double tw = top.right() - tx;
    double ty = top.top() - 6;
    ty += page.text(QPointF(tx, ty), tw, key("①") + " 지금 시각. 1초마다 바뀝니다.", 12.5) + 4;
    ty += page.text(QPointF(tx, ty), tw, key("②") + " 가장 먼저 나올 몬스터 셋과 남은 시간.", 12.5) + 4;
    ty += page.text(QPointF(tx, ty), tw, key("③") + " 이 보드의 타이머를 모두 지웁니다 (Del 키와 같음).",
                    12.5) +
          4;
    page.text(QPointF(tx, ty), tw, key("④") + " 켜져 있으면 초록색. 자리 키가 타이머를 10초 당깁니다.", 12.5);

    page.text(QPointF(top.left() + 4, top.top() + 106), top.width() - 8,
              "부유도의 ② 칸: 어느 새가 나올지 모를 때는 두 새 모두 " + key("[랜닭]") +
                  "으로 나오고, 월각수와 수호신장은 "
                  "17~20분 사이에 나오므로 " +
                  key("17분 0초~(+3분) 뒤 [월각수]") + "처럼 3분의 폭을 함께 보여 줍니다.",
              12.5, kBody);
    return page.finish();
}

// ---- 3: settings page ---------------------------------------------------------------------------

QImage optionsPage(const QString& iconDir)
{
    Page page(3, "설정 — \"시작하기전에...\" 탭", iconDir);
    QPainter& p = page.painter();
    const QRectF area = page.card(QRectF(kMargin, 82, kWidth - 2 * kMargin, 492), "한 줄에 하나씩");

    const double controlW = 200;
    const double textX = area.left() + controlW + 12;
    const double textW = area.right() - textX;
    double y = area.top() + 2;
    auto row = [&](auto drawControl, const QString& html) {
        drawControl(QPointF(area.left() + 4, y));
        const double used = page.text(QPointF(textX, y), textW, html, 13);
        y += std::max(used, 26.0) + 12;
        p.setPen(QPen(QColor(90, 120, 160, 60), 1.0));
        p.drawLine(QPointF(area.left(), y - 6), QPointF(area.right(), y - 6));
    };
    const QColor cyan(225, 255, 255);

    row([&](QPointF at) { page.checkBox(at + QPointF(0, 2), "항상 위로", true); },
        "타이머 창을 게임보다 " + strong("항상 위에") + " 띄워 둡니다.");
    row([&](QPointF at) { page.checkBox(at + QPointF(0, 2), "배경 투명", true); },
        "보드의 배경 그림이 투명해져 뒤의 게임이 보이고, 빈 곳을 누르면 게임을 누르게 됩니다. 이 상자를 "
        "켜면 " +
            quoted("마우스 사용") + "도 함께 켜집니다.");
    row(
        [&](QPointF at) {
            p.setFont(font(13));
            p.setPen(cyan);
            p.drawText(at + QPointF(0, 14), "투명도");
            p.setPen(QPen(QColor(120, 130, 150), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(at + QPointF(56, 9), at + QPointF(190, 9));
            p.setPen(QPen(QColor(60, 64, 72), 1));
            p.setBrush(QColor(236, 238, 242));
            p.drawRoundedRect(QRectF(at.x() + 150, at.y() - 1, 10, 20), 2, 2);
        },
        "창 전체의 불투명도를 " + key("30 ~ 100 %") + " 사이로 정합니다. " + quoted("배경 투명") +
            "이 꺼져 있을 때 씁니다.");
    row([&](QPointF at) { page.checkBox(at + QPointF(0, 2), "알람 On/Off", true, false, cyan); },
        "보드의 " + strong("알람 소리") + "를 켜고 끕니다. 타이머가 READY가 될 때(10초 전) 울립니다.");
    row([&](QPointF at) { page.checkBox(at + QPointF(0, 2), "음성 알림", false, false, cyan); },
        "켜면 READY가 되는 몬스터마다 " + strong("이름을 소리 내어") + " 알려 줍니다(" +
            quoted("혈돼 십 초 전") + "). 알람 소리는 그 앞에 짧게 울립니다.");
    row(
        [&](QPointF at) {
            p.setFont(font(13));
            p.setPen(cyan);
            p.drawText(at + QPointF(0, 14), "알람 소리");
            page.pushButton(QRectF(at.x() + 64, at.y(), 40, 20), "듣기");
            const QRectF combo(at.x() + 110, at.y(), 84, 20);
            p.setPen(QPen(QColor(110, 114, 124), 1));
            p.setBrush(QColor(255, 255, 255));
            p.drawRect(combo);
            p.setFont(font(12));
            p.setPen(QColor(10, 10, 10));
            p.drawText(combo.adjusted(6, 0, 0, 0), Qt::AlignVCenter, "Beam");
            p.drawText(combo.adjusted(0, 0, -5, 0), Qt::AlignVCenter | Qt::AlignRight, "▼");
        },
        "14가지 소리 중 하나를 고릅니다. " + quoted("듣기") + "로 미리 들어 볼 수 있습니다.");
    row([&](QPointF at) { page.checkBox(at + QPointF(0, 2), "마우스 사용", true); },
        "켜면 보드 버튼을 " + strong("클릭") + "할 수 있습니다. 끄면 보드는 마우스를 무시하고 " +
            strong("키패드로만") + " 씁니다. 게임을 클릭하다 잘못 누르는 일이 없습니다.");
    row([&](QPointF at) { page.pushButton(QRectF(at.x(), at.y(), 90, 24), "키 설정"); },
        "키를 바꿉니다. 숫자패드가 없는 노트북이면 " + quoted("숫자패드 없음") + "과 " + quoted("확인") +
            "을 누르세요: " + key("Ctrl+Alt+1~9") + ", 리셋 " + key("Ctrl+Alt+0") + ", - 10 초 " +
            key("Ctrl+Alt+-") + ". 창을 숨기는 키와 " + quoted("마우스 사용") +
            " 전환 키도 여기서 정합니다.");
    row([&](QPointF at) { page.pushButton(QRectF(at.x(), at.y(), 90, 24), "사용법"); },
        "지금 보고 있는 이 설명서를 엽니다.");
    row([&](QPointF at) { page.pushButton(QRectF(at.x(), at.y(), 90, 24), "설정 저장"); },
        "지금 설정을 저장하고 " + quoted("저장했습니다") + "와 그 시각을 보여 줍니다. " +
            strong("자동 저장은 없습니다") + ": 다음에도 같은 설정으로 시작하려면 꼭 누르세요.");

    page.text(QPointF(kMargin + 4, 592), kWidth - 2 * kMargin - 8,
              "설정은 창에 " + strong("바로") +
                  " 적용되고, 저장하지 않은 변경이 있으면 설정 탭에 그렇게 나옵니다.",
              13, kMuted);
    return page.finish();
}

// ---- 4: notes ------------------------------------------------------------------------------------

QImage notesPage(const QString& iconDir)
{
    Page page(4, "알아 두면 좋은 것", iconDir);
    QPainter& p = page.painter();

    const QRectF respawn = page.card(QRectF(kMargin, 82, 250, 150), "혈풍사막 리젠 시간");
    double y = respawn.top();
    y += page.text(QPointF(respawn.left(), y), respawn.width(),
                   strong("사갈") + " (1·2·3·4·6번)<br>" + key("419초") + " = 6분 59초", 13.5) +
         10;
    y += page.text(QPointF(respawn.left(), y), respawn.width(),
                   strong("돼지 · 혈돼") + " (5·7·8·9번)<br>" + key("899초") + " = 14분 59초", 13.5) +
         8;

    const QRectF boxes = page.card(QRectF(kMargin, 244, 250, 180), "서로 묶인 설정 두 개");
    y = boxes.top();
    page.checkBox(QPointF(boxes.left(), y), "배경 투명", true);
    page.arrow(QPointF(boxes.left() + 100, y + 7), QPointF(boxes.left() + 122, y + 7));
    page.checkBox(QPointF(boxes.left() + 128, y), "마우스 사용", true);
    page.text(QPointF(boxes.left(), y + 22), boxes.width(), "켜면 함께 켜집니다.", 12.5, kMuted);
    y += 62;
    page.checkBox(QPointF(boxes.left(), y), "마우스 사용", false);
    page.arrow(QPointF(boxes.left() + 108, y + 7), QPointF(boxes.left() + 130, y + 7));
    page.checkBox(QPointF(boxes.left() + 136, y), "배경 투명", false);
    page.text(QPointF(boxes.left(), y + 22), boxes.width(), "끄면 함께 꺼집니다.", 12.5, kMuted);

    const QRectF file = page.card(QRectF(kMargin, 436, 250, 194), "설정 파일");
    page.text(file.topLeft(), file.width(),
              key("Vek Timer Setting.ini") + "<br>" + quoted("설정 저장") +
                  "을 누를 때만 써집니다. 실행한 폴더에 이 파일이 있으면 그것을, 없으면 " +
                  key("~/.config/vekdozov2/") +
                  "의 것을 씁니다. 어느 파일인지는 설정 탭에 나옵니다.<br><br>"
                  "이 파일을 지우면 다음 실행 때 " +
                  strong("기본값") + "으로 돌아갑니다.",
              13);

    // The 부유도 chain.
    const QRectF chain =
        page.card(QRectF(kMargin + 262, 82, kWidth - 2 * kMargin - 262, 548), "부유도 연계 (체인)");
    auto chip = [&](const QPointF& at, const QString& name, const QString& time, const QColor& colour) {
        const QFont f = font(12.5, true);
        const double w =
            QFontMetricsF(f).horizontalAdvance(name) + QFontMetricsF(font(11)).horizontalAdvance(time) + 26;
        const QRectF r(at, QSizeF(w, 24));
        p.setPen(QPen(colour, 1.2));
        p.setBrush(withAlpha(colour.darker(300), 230));
        p.drawRoundedRect(r, 12, 12);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255));
        p.drawText(QPointF(r.left() + 10, r.top() + 17), name);
        p.setFont(font(11));
        p.setPen(kAccent);
        p.drawText(QPointF(r.left() + 14 + QFontMetricsF(f).horizontalAdvance(name), r.top() + 16.5), time);
        return r;
    };
    const QColor bird(120, 210, 255);
    const QColor dragon(230, 90, 200);
    const QColor moon(190, 160, 255);
    const QColor other(130, 240, 140);
    const double cx = chain.left() + 4;
    y = chain.top();

    auto kill = [&](const QString& what, const QColor& c) {
        const QRectF r = chip(QPointF(cx, y), what + " 처치", "", c);
        return r;
    };
    // 월석고룡 kill.
    QRectF k = kill("월석고룡", moon);
    page.arrow(QPointF(k.right() + 6, k.center().y()), QPointF(k.right() + 30, k.center().y()));
    double x = k.right() + 36;
    chip(QPointF(x, y), "빙백신조", "14분 59초", bird);
    chip(QPointF(x, y + 30), "폭열신조", "14분 59초", bird);
    chip(QPointF(x, y + 60), "대왕고룡", "9분 59초", dragon);
    y += 100;
    // Bird kill.
    k = kill("새 한 마리", bird);
    page.arrow(QPointF(k.right() + 6, k.center().y()), QPointF(k.right() + 30, k.center().y()));
    x = k.right() + 36;
    chip(QPointF(x, y), "다른 새", "14분 59초", bird);
    page.text(QPointF(x, y + 28), chain.right() - x, "두 새를 모두 잡았으면 대신", 12, kMuted);
    chip(QPointF(x, y + 50), "월석고룡", "14분 59초", moon);
    page.text(QPointF(x, y + 80), chain.right() - x, "대왕고룡 타이머는 지워집니다.", 12, kMuted);
    y += 116;
    // 대왕고룡 kill.
    k = kill("대왕고룡", dragon);
    page.arrow(QPointF(k.right() + 6, k.center().y()), QPointF(k.right() + 30, k.center().y()));
    x = k.right() + 36;
    chip(QPointF(x, y), "빙백신조", "14분 59초", bird);
    chip(QPointF(x, y + 30), "폭열신조", "14분 59초", bird);
    y += 74;

    p.setPen(QPen(QColor(90, 120, 160, 90), 1.0));
    p.drawLine(QPointF(chain.left(), y), QPointF(chain.right(), y));
    y += 12;
    const double tw = chain.width() - 4;
    y += page.text(QPointF(cx, y), tw,
                   "• " + strong("대왕고룡") + "은 나올 시간이 " + key("60초") +
                       " 지나도 잡았다는 입력이 없으면 저절로 "
                       "지워집니다.",
                   13) +
         8;
    y += page.text(QPointF(cx, y), tw,
                   "• " + strong("월각수") + "와 " + strong("수호신장") +
                       "은 연계가 없습니다. 잡고 키를 누르면 " + key("17~20분") +
                       "(1020~1200초) 뒤에 나옵니다. 타이머는 17분을 셉니다.",
                   13) +
         8;
    y += page.text(QPointF(cx, y), tw,
                   "• 보드 버튼을 누르면 그 보스를 " + strong("잡은 것") +
                       "으로 보고 다음 보스들의 타이머를 켭니다.",
                   13) +
         8;
    (void)other;
    return page.finish();
}

// ---- 5: a note from the maker ----------------------------------------------------------------------

QImage makerPage(const QString& iconDir)
{
    Page page(5, "제작자의 말", iconDir);
    QPainter& p = page.painter();

    const QString html =
        "<p style=\"margin-bottom:12px\">Vek Dozov2를 써 주셔서 고맙습니다.</p>"
        "<p style=\"margin-bottom:12px\">사냥터에서 시계를 보며 젠 시간을 손으로 적어 두던 게 번거로워서, "
        "처음에는 "
        "저 혼자 쓰려고 만든 작은 도구입니다. 몬스터를 잡고 키 하나만 누르면 나머지는 이 창이 기억해 줍니다. "
        "여러분의 사냥에도 조금이나마 도움이 되면 좋겠습니다.</p>"
        "<p style=\"margin-bottom:12px\">아직 부족한 점이 많습니다. 시간이 맞지 않거나 불편한 점이 있으면 "
        "알려 "
        "주세요. 조금씩 고쳐 나가겠습니다.</p>"
        "<p style=\"margin-bottom:12px\">꼼꼼하게 써 보고 의견을 보내 주신 " +
        strong("Tessaly") +
        " 님께 특히 감사드립니다. 덕분에 많은 부분이 나아졌습니다.</p>"
        "<p>모두 즐거운 사냥 되세요!</p>";
    const double textW = kWidth - 2 * (kMargin + 40) - 72;
    const double textH = richTextHeight(textW, html, font(14.5));
    const double letterH = 104 + textH + 24 + 44 + 28;
    const QRectF letter(kMargin + 40, 96 + (500 - letterH) / 2, kWidth - 2 * (kMargin + 40), letterH);
    QLinearGradient paper(letter.topLeft(), letter.bottomLeft());
    paper.setColorAt(0.0, QColor(38, 34, 40, 240));
    paper.setColorAt(1.0, QColor(26, 24, 30, 240));
    p.setPen(QPen(withAlpha(kAccent, 120), 1.0));
    p.setBrush(paper);
    p.drawRoundedRect(letter, 10, 10);
    p.drawImage(QPointF(letter.center().x() - 32, letter.top() + 22), appIcon(64));
    const double used = page.text(QPointF(letter.left() + 36, letter.top() + 104), textW, html, 14.5);

    const double sy = letter.top() + 104 + used + 24;
    p.setFont(font(15, true));
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRectF(letter.left(), sy, letter.width() - 40, 24), Qt::AlignRight | Qt::AlignVCenter,
               "— Morvane 드림");
    p.setFont(font(12));
    p.setPen(kMuted);
    p.drawText(QRectF(letter.left(), sy + 24, letter.width() - 40, 20), Qt::AlignRight | Qt::AlignVCenter,
               VEK_CAPTION);
    return page.finish();
}

} // namespace

QImage manualPage(int bitmapId, const QString& iconDir)
{
    switch (bitmapId) {
    case kBitmapManualKeys:
        return keysPage(iconDir);
    case kBitmapManualIcons:
        return iconsPage(iconDir);
    case kBitmapManualOptions:
        return optionsPage(iconDir);
    case kBitmapManualNotes:
        return notesPage(iconDir);
    case kBitmapManualMaker:
        return makerPage(iconDir);
    default:
        return {};
    }
}

} // namespace art
