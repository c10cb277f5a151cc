// Commentary texts and clock texts of the bookmaker's scoreboard page in its three locales.
// The English phrases are the ones the game window's event recognition reads; the Spanish and
// Portuguese ones carry the phrases its added-time prediction skips.

import { HALF, FULL } from './match.mjs';

const T = {
  en: {
    goal: p => `Goal for ${p.team}${p.scorer ? ` (${p.scorer}${p.penalty ? ', pen.' : ''})` : ''}`,
    corner: p => `Corner for ${p.team}`,
    penalty: p => `Penalty for ${p.team}`,
    penaltymissed: p => `Penalty missed by ${p.team} (${p.player})`,
    possiblepenalty: p => `Possible penalty for ${p.team}`,
    redcard: p => `Red Card for ${p.player} (${p.team})`,
    yellowcard: p => `Yellow Card for ${p.player} (${p.team})`,
    dangerousfreekick: p => `Dangerous free kick for ${p.team}`,
    freekick: p => `Free kick for ${p.team}`,
    danger: p => `Dangerous attack by ${p.team}`,
    attack: p => `Attack by ${p.team}`,
    safe: p => `Ball safe for ${p.team}`,
    ballsafe: p => `Clearance by ${p.team}`,
    shotontarget: p => `Shot on target by ${p.team}`,
    shotofftarget: p => `Shot off target by ${p.team}`,
    shotblocked: p => `Blocked shot by ${p.team}`,
    shotwoodwork: p => `Shot on the woodwork by ${p.team}`,
    substitution: p => `Substitution for ${p.team}: ${p.on} replaces ${p.off}`,
    goalkick: p => `Goal kick for ${p.team}`,
    throwin: p => `Throw in for ${p.team}`,
    whistle: p => (p.which === 'ft' ? 'Full Time' : 'Half Time'),
    start1sthalf: () => '1st Half started',
    kickoff: p => (p.second ? '2nd Half started' : `Kick-off ${p.team}`),
    var: p => `VAR review in progress - ${p.team}`,
    varresult: p => (p.what === 'penalty'
      ? (p.upheld ? `VAR: penalty awarded to ${p.team}` : 'VAR: no penalty, play continues')
      : `VAR: decision stands (${p.team})`),
    goaldisallowed: p => `VAR: disallowed - ${p.team} score chalked off`,
    stoppage: p => `${p.base}. + ${p.minutes} minutes of added time`,
    possession: p => `Possession: ${p.homeTeam} ${p.home}% - ${p.awayTeam} ${p.away}%`,
  },
  es: {
    goal: p => `Gol de ${p.team}${p.scorer ? ` (${p.scorer}${p.penalty ? ', pen.' : ''})` : ''}`,
    corner: p => `Córner para ${p.team}`,
    penalty: p => `Penalti para ${p.team}`,
    penaltymissed: p => `Penalti fallado por ${p.team} (${p.player})`,
    possiblepenalty: p => `Posible penalti para ${p.team}`,
    redcard: p => `Tarjeta roja para ${p.player} (${p.team})`,
    yellowcard: p => `Tarjeta amarilla para ${p.player} (${p.team})`,
    dangerousfreekick: p => `Tiro libre peligroso para ${p.team}`,
    freekick: p => `Tiro libre para ${p.team}`,
    danger: p => `Ataque peligroso de ${p.team}`,
    attack: p => `Ataque de ${p.team}`,
    safe: p => `Balón seguro para ${p.team}`,
    ballsafe: p => `Despeje de ${p.team}`,
    shotontarget: p => `Remate a puerta de ${p.team}`,
    shotofftarget: p => `Remate fuera de ${p.team}`,
    shotblocked: p => `Remate bloqueado de ${p.team}`,
    shotwoodwork: p => `Remate al palo de ${p.team}`,
    substitution: p => `Cambio en ${p.team}: entra ${p.on}, sale ${p.off}`,
    goalkick: p => `Saque de puerta para ${p.team}`,
    throwin: p => `Saque de banda para ${p.team}`,
    whistle: p => (p.which === 'ft' ? 'Final del partido' : 'Descanso'),
    start1sthalf: () => 'Comienza la primera parte',
    kickoff: p => (p.second ? 'Comienza la segunda parte' : `Saque inicial de ${p.team}`),
    var: p => `Revisión del VAR - ${p.team}`,
    varresult: p => (p.what === 'penalty'
      ? (p.upheld ? `VAR: penalti para ${p.team}` : 'VAR: no hay penalti')
      : `VAR: se mantiene la decisión (${p.team})`),
    goaldisallowed: p => `VAR: anulado - ${p.team}`,
    stoppage: p => `${p.base}. + ${p.minutes} minutos de descuento`,
    possession: p => `Posesión: ${p.homeTeam} ${p.home}% - ${p.awayTeam} ${p.away}%`,
  },
  pt: {
    goal: p => `Golo do ${p.team}${p.scorer ? ` (${p.scorer}${p.penalty ? ', g.p.' : ''})` : ''}`,
    corner: p => `Canto para ${p.team}`,
    penalty: p => `Penálti para ${p.team}`,
    penaltymissed: p => `Penálti falhado por ${p.team} (${p.player})`,
    possiblepenalty: p => `Possível penálti para ${p.team}`,
    redcard: p => `Cartão vermelho para ${p.player} (${p.team})`,
    yellowcard: p => `Cartão amarelo para ${p.player} (${p.team})`,
    dangerousfreekick: p => `Livre perigoso para ${p.team}`,
    freekick: p => `Livre para ${p.team}`,
    danger: p => `Ataque perigoso de ${p.team}`,
    attack: p => `Ataque de ${p.team}`,
    safe: p => `Bola segura para ${p.team}`,
    ballsafe: p => `Alívio de ${p.team}`,
    shotontarget: p => `Remate enquadrado de ${p.team}`,
    shotofftarget: p => `Remate para fora de ${p.team}`,
    shotblocked: p => `Remate bloqueado de ${p.team}`,
    shotwoodwork: p => `Remate ao poste de ${p.team}`,
    substitution: p => `Substituição no ${p.team}: entra ${p.on}, sai ${p.off}`,
    goalkick: p => `Pontapé de baliza para ${p.team}`,
    throwin: p => `Lançamento para ${p.team}`,
    whistle: p => (p.which === 'ft' ? 'Fim do jogo' : 'Intervalo'),
    start1sthalf: () => 'Início da primeira parte',
    kickoff: p => (p.second ? 'Início da segunda parte' : `Pontapé de saída do ${p.team}`),
    var: p => `Revisão do VAR - ${p.team}`,
    varresult: p => (p.what === 'penalty'
      ? (p.upheld ? `VAR: penálti para ${p.team}` : 'VAR: não há penálti')
      : `VAR: decisão mantida (${p.team})`),
    goaldisallowed: p => `VAR: anulado - ${p.team}`,
    stoppage: p => `${p.base}. + ${p.minutes} minutos de compensação`,
    possession: p => `Controlo de Meio Campo: ${p.homeTeam} ${p.home}% - ${p.awayTeam} ${p.away}%`,
  },
};

export function langOf(locale) {
  const l = String(locale || '').toLowerCase();
  if (l.startsWith('es')) return 'es';
  if (l.startsWith('pt')) return 'pt';
  return 'en';
}

/** The commentary text of a row in a language. */
export function rowText(row, match, lang = 'en') {
  if (row.params.text != null) return String(row.params.text);
  const table = T[lang] ?? T.en;
  const f = table[row.kind] ?? T.en[row.kind];
  const p = {
    ...row.params,
    team: row.side ? match.teamName(row.side) : match.def.home,
    homeTeam: match.def.home,
    awayTeam: match.def.away,
  };
  if (!p.player) p.player = row.side === 'away' ? 'Away Player' : 'Home Player';
  return f ? f(p) : String(row.kind);
}

const HALF_NAMES = {
  en: { pre: 'Not Started', '1H': '1st Half', HT: 'Half Time', '2H': '2nd Half', FT: 'Full Time' },
  es: { pre: 'Sin Comenzar', '1H': '1er Tiempo', HT: 'Descanso', '2H': '2º Tiempo', FT: 'Final' },
  pt: { pre: 'Ainda não começou', '1H': '1ª Parte', HT: 'Intervalo', '2H': '2ª Parte', FT: 'Terminado' },
};

/**
 * The page's clock text: the half, then the minutes and seconds.
 * form "dash": "1st Half - 23:45"; form "plain": "1st Half 23:45"; form "endash": "1st Half – 23:45".
 */
export function clockText(phase, seconds, lang = 'en', form = 'dash') {
  const names = HALF_NAMES[lang] ?? HALF_NAMES.en;
  const name = names[phase] ?? '';
  if (phase !== '1H' && phase !== '2H') return name;
  const m = Math.floor(seconds / 60), s = seconds % 60;
  const t = `${m}:${String(s).padStart(2, '0')}`;
  if (form === 'endash') return `${name} \u2013 ${t}`;
  return form === 'plain' ? `${name} ${t}` : `${name} - ${t}`;
}

export const TIME_FORMS = ['wh', 'plain', 'minute', 'colon', 'bare', 'curly', 'none'];

/**
 * Parts of a row's time: { minute, seconds } as the page writes them in its time element.
 * wh:     "23'" + "45\""   (two spans, text 23'45")     stoppage "45'+2'" + "30\""
 * plain:  "23'45"                                       stoppage "45'+2'30"
 * minute: "23'"                                         stoppage "45'+2'"
 * colon:  "23:45" (whole match minutes and seconds)
 * bare:   "23"
 * curly:  "23’45" (right single quotation mark)
 * none:   "" (an empty time element)
 */
export function timeParts(row, form = 'wh') {
  const c = row.clock;
  let base, m, s;
  if (row.phase === '1H' && c >= HALF) { base = 45; m = Math.floor((c - HALF) / 60); s = (c - HALF) % 60; }
  else if (row.phase === '2H' && c >= FULL) { base = 90; m = Math.floor((c - FULL) / 60); s = (c - FULL) % 60; }
  else { base = null; m = Math.floor(c / 60); s = c % 60; }
  const ss = String(s).padStart(2, '0');
  const minute = base != null ? `${base}'+${m}'` : `${m}'`;
  switch (form) {
    case 'plain': return { minute: `${minute}${ss}`, seconds: '' };
    case 'minute': return { minute, seconds: '' };
    case 'colon': return { minute: `${Math.floor(c / 60)}:${String(c % 60).padStart(2, '0')}`, seconds: '' };
    case 'bare': return { minute: String(Math.floor(c / 60)), seconds: '' };
    case 'curly': return { minute: `${minute.replace(/'/g, '\u2019')}${ss}`, seconds: '' };
    case 'none': return { minute: '', seconds: '' };
    default: return { minute, seconds: `${ss}"` };
  }
}
