// Flag images of the games panel, named after the game's flag text.

export const FLAG_DIR = '/Images/Flags/';
export const FLAG_FALLBACK_NAME = 'other_competitions';

// The flag images that the front end carries.
export const FLAG_IMAGE_NAMES = Object.freeze(('albania algeria andorra angola antigua_and_barbuda argentina armenia '
  + 'aruba australia austria azerbaijan bahrain bangladesh belarus belgium benin bermuda bolivia bosnia botswana '
  + 'brasil brazil brunei bulgaria burkina_faso burundi cambodia cameroon canada chile china colombia costa_rica '
  + 'croatia cuba cyprus czech denmark dominican-republic dominican_republic ecuador egypt el_salvador england '
  + 'estonia ethiopia europe fifa finland france friendlies gambia georgia germany ghana gibraltar greece guatemala '
  + 'honduras hong_kong hungary iceland india indonesia iran iraq ireland israel italy ivory_coast jamaica japan '
  + 'jordan kazakhstan kenya kosovo kuwait latvia lebanon liberia lithuania luxembourg malawi malaysia maldives '
  + 'mali malta mauritania mexico moldova mongolia montenegro morocco mozambique myanmar netherlands new_zealand '
  + 'nicaragua niger nigeria north_macedonia northern_ireland norway oman other_competitions panama paraguay peru '
  + 'philippines poland portugal puerto_rico qatar romania russia rwanda saint_kitts_and_nevis san_marino saudi '
  + 'scotland senegal serbia seychelles sierra_leone singapore slovakia slovenia south_africa south_korea spain '
  + 'suriname sweden switzerland syria taiwan tanzania thailand trinidad_and_tobago tunisia turkey uae uganda '
  + 'ukraine uruguay usa uzbekistan venezuela vietnam wales zambia zanzibar').split(' '));

// The image name of a flag text: trimmed, lower-cased, every run of white
// space replaced by "_" ("United Kingdom" -> "united_kingdom"); null for an
// empty or missing flag.
export function flagImageName(flag) {
  if (typeof flag !== 'string') return null;
  const name = flag.trim().toLowerCase().replace(/\s+/g, '_');
  return name === '' ? null : name;
}

// The images a flag cell tries, in order: the flag's own image, then the
// other-competitions image; when both fail (or the flag is empty, giving an
// empty list) the cell shows "—". The name is URL-encoded, so a flag text
// with "/", "?" or "#" can only miss and fall back.
export function flagImageCandidates(flag) {
  const name = flagImageName(flag);
  if (name === null) return [];
  const own = FLAG_DIR + encodeURIComponent(name) + '.png';
  const fallback = FLAG_DIR + FLAG_FALLBACK_NAME + '.png';
  return own === fallback ? [own] : [own, fallback];
}

// The text a flag cell shows when it has no image.
export const FLAG_MISSING_TEXT = '—';
