// Texts of the games panel in English, Portuguese and Spanish. The event
// names come from the event-key table, so they exist in one place only.
import { EVENT_CONFIG } from './event-keys.mjs';
import { frozenTable, hasOwnEntry } from './own.mjs';

export const APP_LANGUAGES = Object.freeze(['en', 'pt', 'es']);

// Frame and list texts: [key, en, pt, es].
export const PANEL_FRAME_TEXTS = Object.freeze([
  ['tabGames', 'Games', 'Jogos', 'Juegos'],
  ['tabLeagues', 'Leagues', 'Ligas', 'Ligas'],
  ['tabFavorites', 'Favorites', 'Favoritos', 'Favoritos'],
  ['tabSettings', 'Settings', 'Configurações', 'Ajustes'],
  ['searchPlaceholder', 'Search games...', 'Pesquisar jogos...', 'Buscar juegos...'],
  ['searchFavPlaceholder', 'Search favorites...', 'Pesquisar favoritos...', 'Buscar favoritos...'],
  ['live', 'Live', 'Live', 'Live'],
  ['selectAll', 'Select all', 'Selecionar todos', 'Seleccionar todos'],
  ['deselectAll', 'Deselect all', 'Desselecionar todos', 'Deseleccionar todos'],
  ['noGames', 'No games available', 'Nenhum jogo disponível', 'No hay juegos disponibles'],
  ['noGamesFilter', 'No games match your filters', 'Nenhum jogo corresponde aos filtros', 'Ningún juego coincide con los filtros'],
  ['noFavGames', 'No favorite games. Click the star on any game to add it.',
    'Nenhum jogo favorito. Clique na estrela de um jogo para adicionar.',
    'No hay juegos favoritos. Haz clic en la estrella de un juego para añadirlo.'],
  ['gamesCount', 'game', 'jogo', 'juego'],
  ['gamesCountPlural', 'games', 'jogos', 'juegos'],
  ['favSummary', 'favorite games', 'jogos favoritos', 'juegos favoritos'],
  ['none', 'None', 'Nenhum', 'Ninguno'],
].map((row) => Object.freeze(row)));

// Labels of the settings tab: [key, en, pt, es].
export const PANEL_SETTINGS_TEXTS = Object.freeze([
  ['commentaryLanguage', 'Commentary language', 'Idioma dos comentários', 'Idioma de los comentarios'],
  ['appLanguage', 'App language', 'Idioma da aplicação', 'Idioma de la aplicación'],
  ['timezone', 'Timezone', 'Fuso horário', 'Zona horaria'],
  ['numberCommentaryLines', 'Number of commentary lines', 'Número de linhas de comentário', 'Número de líneas de comentario'],
  ['languageRegion', 'Language & region', 'Idioma e região', 'Idioma y región'],
  ['eventSoundsColors', 'Event sounds & colors', 'Sons e cores dos eventos', 'Sonidos y colores de eventos'],
  ['evTransparencyNote', 'For full transparency use #00143c.', 'Para transparência total use #00143c.', 'Para transparencia total use #00143c.'],
  ['masterVolume', 'Master volume', 'Volume geral', 'Volumen general'],
  ['gameWindowsAppearanceOdds', 'Game windows appearance & Odds', 'Aparência das janelas de jogo e odds', 'Apariencia de ventanas de juego y odds'],
  ['commentarySize', 'Commentary size', 'Tamanho dos comentários', 'Tamaño de los comentarios'],
  ['teamsScoreClockSize', 'Teams / Score / Clock / Added time size', 'Tamanho de equipas / resultado / relógio / descontos', 'Tamaño de equipos / marcador / reloj / tiempo añadido'],
  ['commentSpacing', 'Comment spacing', 'Espaçamento dos comentários', 'Espaciado de los comentarios'],
  ['iconTimeOddsSize', 'Icon / Time / Odds size', 'Tamanho de ícone / tempo / odds', 'Tamaño de icono / tiempo / odds'],
  ['statsOverlayFontSize', 'Stats overlay font size', 'Tamanho da letra das estatísticas', 'Tamaño de letra de las estadísticas'],
  ['addedTimePredictionGaps', 'Added time prediction gaps', 'Pausas da previsão de descontos', 'Pausas de la predicción de tiempo añadido'],
  ['eventOpacityLatestScale', 'Event opacity / Latest scale', 'Opacidade do evento / Escala do último', 'Opacidad del evento / Escala del último'],
  ['showLabel', 'Show', 'Mostrar', 'Mostrar'],
  ['overlayAlwaysOnTop', ' Overlay always on top', ' Overlay sempre no topo', ' Overlay siempre encima'],
  ['teamsLabel', ' Teams', ' Equipas', ' Equipos'],
  ['scoreLabel', ' Score', ' Resultado', ' Marcador'],
  ['clockLabel', ' Clock', ' Relógio', ' Reloj'],
  ['oddsLabel', 'Odds', 'Odds', 'Odds'],
  ['matchOddsBet365', ' Match odds (bet365)', ' Odds do jogo (bet365)', ' Odds del partido (bet365)'],
  ['matchOddsWilliamHill', ' Match odds (William Hill)', ' Odds do jogo (William Hill)', ' Odds del partido (William Hill)'],
  ['htOdds', ' HT odds', ' Odds ao intervalo', ' Odds al descanso'],
  ['ftUnder', ' FT Under', ' Under final', ' Under final'],
  ['htUnder', ' HT Under', ' Under ao intervalo', ' Under al descanso'],
  ['underGoalsCount', 'Under goals count (1–5)', 'Número de linhas de golos (1–5)', 'Número de líneas de goles (1–5)'],
  ['colorsLabel', 'Colors', 'Cores', 'Colores'],
  ['teamsNames', 'Teams names', 'Nomes das equipas', 'Nombres de los equipos'],
  ['commentText', 'Comment text', 'Texto do comentário', 'Texto del comentario'],
  ['commentTime', 'Comment time', 'Tempo do comentário', 'Tiempo del comentario'],
  ['oddsColors', 'Odds colors', 'Cores das odds', 'Colores de las odds'],
  ['colorThemeLabel', 'Color theme', 'Tema de cores', 'Tema de colores'],
  ['themeDefault', 'Default', 'Predefinido', 'Predeterminado'],
  ['themeContrast', 'High contrast', 'Alto contraste', 'Alto contraste'],
  ['themeOcean', 'Ocean', 'Oceano', 'Océano'],
  ['themeNeon', 'Neon', 'Néon', 'Neón'],
  ['themeSunset', 'Sunset', 'Pôr do sol', 'Atardecer'],
  ['themeMono', 'Grey', 'Cinzento', 'Gris'],
  ['themeCustom', 'Custom', 'Personalizado', 'Personalizado'],
  ['resetColors', 'Reset colors', 'Repor cores', 'Restablecer colores'],
  ['match365', 'Match (365)', 'Jogo (365)', 'Partido (365)'],
  ['matchWh', 'Match (WH)', 'Jogo (WH)', 'Partido (WH)'],
  ['iconTypeLabel', 'Icon type', 'Tipo de ícone', 'Tipo de icono'],
  ['oddsModeLabel', 'Odds shown', 'Odds mostradas', 'Odds mostradas'],
  ['oddsModeRaw', 'Book only', 'Só da casa', 'Solo de la casa'],
  ['oddsModeFair', 'Fair only (no juice)', 'Só justa (sem juice)', 'Solo justa (sin juice)'],
  ['oddsModeBoth', 'Book + fair', 'Casa + justa', 'Casa + justa'],
  ['goalsSideLabel', 'Goals side', 'Lado dos golos', 'Lado de los goles'],
  ['goalsSideUnder', 'Under', 'Under', 'Under'],
  ['goalsSideOver', 'Over', 'Over', 'Over'],
  ['goalsSideBoth', 'Both', 'Ambos', 'Ambos'],
  ['oddsFxLabel', 'Effect when an odd changes', 'Efeito quando uma odd muda', 'Efecto cuando cambia una odd'],
  ['oddsFxNone', 'None', 'Nenhum', 'Ninguno'],
  ['oddsFxShimmer', 'Shimmer', 'Reflexo', 'Destello'],
  ['oddsFxGlow', 'Glow', 'Brilho', 'Resplandor'],
  ['oddsFxPop', 'Pop', 'Pop', 'Pop'],
  ['oddsLabelsLabel', ' Show row labels (FT, HT, WH...)', ' Mostrar etiquetas das linhas (FT, HT, WH...)', ' Mostrar etiquetas de las filas (FT, HT, WH...)'],
  ['leadLineLabel', ' First unsettled line on its own row', ' Primeira linha em aberto numa linha própria', ' Primera línea abierta en su propia fila'],
  ['moFairLabel', ' Fair odds on match odds (1X2)', ' Odds justas nas odds do jogo (1X2)', ' Odds justas en las odds del partido (1X2)'],
  ['ngShowLabel', ' Next goal (bet365 home/away)', ' Próximo golo (bet365 casa/fora)', ' Próximo gol (bet365 local/visitante)'],
  ['fairOdds', 'Fair odds', 'Odds justas', 'Odds justas'],
  ['juiceModeLabel', 'Juice next to fair', 'Juice junto à justa', 'Juice junto a la justa'],
  ['juiceModePct', 'With % sign', 'Com sinal %', 'Con signo %'],
  ['juiceModeNum', 'Number only', 'Só o número', 'Solo el número'],
  ['juiceModeOff', 'Hidden', 'Escondido', 'Oculto'],
  ['suspBorderLabel', ' Inset border while the market is suspended', ' Moldura interior enquanto o mercado está suspenso', ' Borde interior mientras el mercado está suspendido'],
  ['suspBorderColor', 'Suspended border', 'Moldura de suspensão', 'Borde de suspensión'],
  ['commentOutwardLabel', ' Comments grow outward from the centre', ' Comentários crescem a partir do centro', ' Los comentarios crecen desde el centro'],
  ['nextGoalColor', 'Next goal', 'Próximo golo', 'Próximo gol'],
  ['settingsNotSaved', 'The settings could not be saved.', 'Não foi possível guardar as configurações.',
    'No se pudieron guardar los ajustes.'],
  ['settingsWaitForRead', 'The stored settings could not be read yet: this change is saved once they are.',
    'Ainda não foi possível ler as configurações guardadas: esta alteração é guardada quando forem lidas.',
    'Aún no se pudieron leer los ajustes guardados: este cambio se guarda cuando se lean.'],
].map((row) => Object.freeze(row)));

// One language's table: frame texts, event names and settings labels.
export function buildTranslationTable(lang) {
  const col = APP_LANGUAGES.indexOf(lang) + 1;
  const entries = {};
  for (const row of PANEL_FRAME_TEXTS) entries[row[0]] = row[col];
  for (const ev of EVENT_CONFIG) entries[ev.key] = ev.names[lang];
  for (const row of PANEL_SETTINGS_TEXTS) entries[row[0]] = row[col];
  return frozenTable(entries);
}

export const TRANSLATIONS = frozenTable({
  en: buildTranslationTable('en'),
  pt: buildTranslationTable('pt'),
  es: buildTranslationTable('es'),
});

// The app language of a stored value: en, pt or es, else en.
export function appLanguageOf(value) {
  return APP_LANGUAGES.includes(value) ? value : 'en';
}

// The table of a language (en for an unknown one).
export function translationTable(lang) {
  return TRANSLATIONS[appLanguageOf(lang)];
}

// The text of a key in a language, or undefined when the table lacks the key
// (the element then keeps its built-in text).
export function translateText(lang, key) {
  const table = translationTable(lang);
  return typeof key === 'string' && hasOwnEntry(table, key) ? table[key] : undefined;
}

// The name of an event key in a language, else the list's own label.
export function eventDisplayName(key, lang) {
  const t = translateText(lang, key);
  if (t !== undefined) return t;
  const row = EVENT_CONFIG.find((r) => r.key === key);
  return row ? row.label : String(key ?? '');
}

// The games summary: "12 / 240".
export function gamesSummaryText(shown, total) {
  return shown + ' / ' + total;
}

// A folder's count: "1 game", "3 games" (in the language).
export function gamesCountText(n, lang) {
  return n + ' ' + translateText(lang, n === 1 ? 'gamesCount' : 'gamesCountPlural');
}

// The favourites summary: "3 favorite games".
export function favSummaryText(n, lang) {
  return n + ' ' + translateText(lang, 'favSummary');
}
