#include "catalogue/tsongcatalogue.h"

#include <array>

namespace {

// A song as the menu names it; a remark, if any, is shown after the title in parentheses.
struct Song
{
    const char *title;
    const char *remark = nullptr;
};

// A compilation track: the album (1-based, as in the menu) and song (1-based) it repeats.
struct Repeat
{
    int album;
    int song;
};

struct Album
{
    const char *title;
    const char *year;
    bool dash; // "Title" - 1990 or "Title" 1990
    const char *folder;
    bool noteBlank; // the note's caption is written "Об альбоме " with a blank
    std::initializer_list<Song> songs;
    std::initializer_list<Repeat> repeats = {};
    bool hasNote = true;
};

// Every album of the "Тексты" menu, in menu order. The song lists are the records' track lists;
// the data files under data/text/ carry the same titles.
// clang-format off
const Album kAlbums[] = {
    {"Брумвель", "1989", true, "1989brumvel", false, {
        {"Подвальный рассвет"}, {"Трамвай до окраины"}, {"Серый кот"}, {"Брумвель"},
        {"Кирпичная стена"}, {"Ночной автобус"}, {"Молоко и мёд"}, {"Радио на кухне"},
        {"Дождь по жести"}, {"Чужие окна"}, {"Песня про Таню"}, {"Последний билет"},
        {"Голуби на проводах"}, {"Утро после"}}},
    {"Тёплый вокзал", "1989", true, "1989tolvik", true, {
        {"Тёплый вокзал"}, {"Проводница"}, {"Семафор"}, {"Станция Берёзки"},
        {"Письмо без марки"}, {"Зелёный чай"}, {"Шпалы"}, {"Колыбельная для поезда"},
        {"Перрон"}, {"Обратный путь"}}},
    {"Кремза", "1990", true, "1990kremza", false, {
        {"Кремза"}, {"Старая крепость"}, {"Медные трубы"}, {"Пьяный звонарь"},
        {"Гусиное перо"}, {"Ярмарка"}, {"Лесная дорога"}, {"Три сестры"},
        {"Кузнец"}, {"Белая башня"}, {"Застава"}, {"Колокол", "акустическая версия"}}},
    {"Дунайский лёд", "1990", true, "1990dunar", true, {
        {"Дунайский лёд"}, {"Мост"}, {"Зимний порт"}, {"Маяк"}, {"Рыбацкая"},
        {"Ледоход"}, {"Туман над рекой"}, {"Баржа"}, {"Чайки"}, {"Северный берег"},
        {"Солёный ветер"}, {"Лодочник"}, {"Синяя вода"}, {"Весна на причале"}}},
    {"Зелёное вино", "1991", true, "1991zelvo", false, {
        {"Зелёное вино"}, {"Балкон"}, {"Танцы на крыше"}, {"Сигарета"}, {"Фонари"},
        {"Полночь"}, {"Бумажный змей"}, {"Сосед"}, {"Магнитофон"}, {"Июль"},
        {"Девочка с гитарой"}, {"Кофейня"}, {"Пустой стакан"}, {"До свидания, лето"}}},
    {"Парус и сеть", "1992", true, "1992parsen", true, {
        {"Парус и сеть"}, {"Остров"}, {"Штиль"}, {"Капитан"}, {"Бутылка в море"},
        {"Компас"}, {"Шторм"}, {"Якорь"}, {"Песок"}, {"Звёздная карта"}, {"Прилив"},
        {"Домой", "посвящение Л. Горской"}}},
    {"Вокруг огня", "1993", true, "1993vomik", false, {
        {"Вокруг огня"}, {"Шаман"}, {"Дым"}, {"Барабан"}, {"Волчья тропа"},
        {"Искры"}, {"Ночь длиннее дня"}, {"Пепел"}, {"Бубен"}, {"Старик и река"},
        {"Костёр на снегу"}, {"Танец тени"}, {"Рассвет над степью"}}},
    {"Лунная руда", "1994", false, "1994lurda", true, {
        {"Лунная руда"}, {"Шахтёр"}, {"Глубина"}, {"Фонарик"}, {"Железный дождь"},
        {"Подземный город"}, {"Вагонетка"}, {"Камень"}, {"Жила"}, {"Свет наверху"},
        {"Тяжёлая вода"}, {"Эхо"}, {"Выход"}}},
    {"Синий тоннель", "1994", false, "1994sintor", false, {
        {"Синий тоннель"}, {"Метро"}, {"Эскалатор"}, {"Неон"}, {"Переход"},
        {"Последняя электричка"}, {"Кольцевая"}, {"Двери закрываются"}, {"Пассажир"},
        {"Наружу"}}},
    {"Грабли и звёзды", "1996", false, "1996grabel", true, {
        {"Грабли и звёзды"}, {"Огород"}, {"Дача"}, {"Тыква"}, {"Телескоп"},
        {"Сенокос"}, {"Комар"}, {"Яблоня"}, {"Гроза в августе"}, {"Чердак"},
        {"Млечный путь"}, {"Баня"}, {"Осень в деревне", "бонус-трек"}}},
    // A compilation: earlier songs under their old titles, each with its own file here.
    {"Равикс. Избранное, часть 1", "1996", true, "1996ravix1", false, {}, {
        {1, 4}, {1, 2}, {1, 11}, {2, 1}, {2, 8}, {3, 1}, {3, 4}, {4, 1}, {4, 6},
        {5, 1}, {5, 3}, {5, 14}, {6, 1}, {6, 7}, {7, 1}, {7, 11}, {8, 1}, {9, 6},
        {10, 1}}},
    {"Равикс. Избранное, часть 2", "1996", true, nullptr, false, {}, {}, false},
    {"Северный ветер", "1997", true, nullptr, false, {}, {}, false},
    {"Стеклянный город", "1998", true, nullptr, false, {}, {}, false},
    // The remix album: only its note has a text.
    {"Ulbrek", "1998", true, "1999Ulbrek", true, {}, {}, true},
    {"Последний трамвай", "2000", true, nullptr, false, {}, {}, false},
};

// clang-format on

// The "Аккорды" menu names these albums, in this order (1-based, as above).
constexpr std::array kChordAlbums = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 16};

// The 2000 album's songs: listed under "Аккорды" only, it has no texts yet.
const char *const kLastAlbumSongs[] = {
    "Последний трамвай", "Город спит", "Старые письма", "Январь", "Тишина",
    "Прощальный круг",   "Конечная",
};

QString quoted(const char *title)
{
    return QLatin1Char('"') + QString::fromUtf8(title) + QLatin1Char('"');
}

QString albumCaption(const Album &a)
{
    return quoted(a.title) + (a.dash ? QLatin1String(" - ") : QLatin1String(" "))
           + QLatin1String(a.year) + QLatin1Char(' ');
}

QString songCaption(const Song &s)
{
    QString caption = quoted(s.title);
    if (s.remark)
        caption += QLatin1String(" (") + QString::fromUtf8(s.remark) + QLatin1Char(')');
    return caption;
}

} // namespace

TSongCatalogue::TSongCatalogue()
{
    for (const Album &a : kAlbums) {
        TAlbumEntry album{
            albumCaption(a), a.folder ? QString::fromLatin1(a.folder) : QString(), {}};
        int number = 0;
        for (const Song &s : a.songs)
            album.entries.append({songCaption(s), TEntryKind::Song, ++number});
        for (const Repeat &r : a.repeats) {
            const Song &s = std::data(kAlbums[r.album - 1].songs)[r.song - 1];
            album.entries.append({songCaption(s), TEntryKind::Song, ++number});
        }
        if (a.hasNote && a.folder) {
            QString note = QString::fromUtf8("Об альбоме");
            if (a.noteBlank)
                note += QLatin1Char(' ');
            album.entries.append({note, TEntryKind::Note, ++number});
        }
        m_albums.append(album);
    }
    for (int index : kChordAlbums)
        m_chordAlbums.append({m_albums.at(index - 1).caption, {}});
    for (const char *title : kLastAlbumSongs)
        m_chordAlbums.last().children.append(quoted(title));
}

const TSongCatalogue &TSongCatalogue::instance()
{
    static const TSongCatalogue catalogue;
    return catalogue;
}

QString TSongCatalogue::songTitle(const TTextEntry &entry)
{
    // Captions are "Title" or "Title" (remark); titles carry no quotes of their own.
    const qsizetype close = entry.caption.indexOf(QLatin1Char('"'), 1);
    return entry.caption.mid(1, close - 1);
}

QString fullCaption(const TAlbumEntry &album, const TTextEntry &entry)
{
    const QString albumCaption = album.caption.trimmed();
    const QString caption = entry.caption.trimmed();
    // A note is the album's own: "Об альбоме" reads on into the album's name.
    if (entry.kind == TEntryKind::Note)
        return caption + QLatin1Char(' ') + albumCaption;
    return caption + QString::fromUtf8(", альбом ") + albumCaption;
}

QString TextPath(const TAlbumEntry &album, const TTextEntry &entry)
{
    return QLatin1String("data/text/") + album.folder + QLatin1Char('/')
           + QString::number(entry.number) + QLatin1String(".rtf");
}
