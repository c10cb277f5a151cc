// Rules of the sign-in page: its texts, the service addresses it asks, and what each answer of
// the program and the service means for the page. No DOM, no timers of their own, no bridge.

export const LOGIN_TRANSLATIONS = {
  en: {
    usernamePlaceholder: 'Enter your username',
    passwordPlaceholder: 'Enter your password',
    forgotPassword: 'Forgot password ?',
    loginButton: 'Login',
    loginOauth: 'Login with Brenlow',
    loginPelvinor: 'Login with Pelvinor',
    loginEmail: 'Login with email',
    backButton: 'Back',
    noAccountYet: 'No account yet?',
    createAccount: 'Create account',
    registerHeading: 'Create your account',
    emailLabel: 'Email',
    passwordLabel: 'Password',
    passwordMinLength: 'Must have at least 8 characters',
    alreadyHaveAccount: 'Already have an account?',
    signIn: 'Sign in',
    closeAria: 'Close',
    loggingIn: 'Logging in..',
    usernamePasswordRequired: 'Username and password are required.',
    loginFailed: 'Login failed',
    updateRequired: 'Update required',
    updateDownloadBtn: 'Download new version',
    emailPasswordRequired: 'Email and password are required.',
    creatingAccount: 'Creating account..',
    registrationFailed: 'Registration failed',
    oauthOpenBrowser: 'Complete login in the browser, then return here.',
    updatingTitle: 'Updating',
    updatingTo: 'Updating to version {v}...',
    updatingHint: 'The app restarts by itself when the update is installed.',
    updateFailed: 'Could not update right now. You can log in as usual.',
    updateCheckFailed: 'Could not check for updates. You can log in as usual.',
  },
  pt: {
    usernamePlaceholder: 'Digite o seu nome de utilizador',
    passwordPlaceholder: 'Digite a sua senha',
    forgotPassword: 'Esqueceu a senha ?',
    loginButton: 'Entrar',
    loginOauth: 'Entrar com Brenlow',
    loginPelvinor: 'Entrar com Pelvinor',
    loginEmail: 'Entrar com email',
    backButton: 'Voltar',
    noAccountYet: 'Ainda não tem conta?',
    createAccount: 'Criar conta',
    registerHeading: 'Criar a sua conta',
    emailLabel: 'Email',
    passwordLabel: 'Palavra-passe',
    passwordMinLength: 'Deve ter pelo menos 8 caracteres',
    alreadyHaveAccount: 'Já tem uma conta?',
    signIn: 'Entrar',
    closeAria: 'Fechar',
    loggingIn: 'A entrar..',
    usernamePasswordRequired: 'Nome de utilizador e senha são obrigatórios.',
    loginFailed: 'Falha no início de sessão',
    updateRequired: 'Atualização necessária',
    updateDownloadBtn: 'Descarregar nova versão',
    emailPasswordRequired: 'Email e palavra-passe são obrigatórios.',
    creatingAccount: 'A criar conta..',
    registrationFailed: 'Falha ao criar conta',
    oauthOpenBrowser: 'Conclua o início de sessão no browser e volte aqui.',
    updatingTitle: 'A atualizar',
    updatingTo: 'A atualizar para a versão {v}...',
    updatingHint: 'A app reinicia sozinha quando a atualização estiver instalada.',
    updateFailed: 'Não foi possível atualizar agora. Pode iniciar sessão normalmente.',
    updateCheckFailed: 'Não foi possível verificar atualizações. Pode iniciar sessão normalmente.',
  },
  es: {
    usernamePlaceholder: 'Introduzca su nombre de usuario',
    passwordPlaceholder: 'Introduzca su contraseña',
    forgotPassword: '¿Olvidó la contraseña?',
    loginButton: 'Entrar',
    loginOauth: 'Entrar con Brenlow',
    loginPelvinor: 'Entrar con Pelvinor',
    loginEmail: 'Entrar con email',
    backButton: 'Atrás',
    noAccountYet: '¿Aún no tienes cuenta?',
    createAccount: 'Crear cuenta',
    registerHeading: 'Crea tu cuenta',
    emailLabel: 'Email',
    passwordLabel: 'Contraseña',
    passwordMinLength: 'Debe tener al menos 8 caracteres',
    alreadyHaveAccount: '¿Ya tienes una cuenta?',
    signIn: 'Iniciar sesión',
    closeAria: 'Cerrar',
    loggingIn: 'Entrando..',
    usernamePasswordRequired: 'Se requieren nombre de usuario y contraseña.',
    loginFailed: 'Error al iniciar sesión',
    updateRequired: 'Actualización requerida',
    updateDownloadBtn: 'Descargar nueva versión',
    emailPasswordRequired: 'Se requieren email y contraseña.',
    creatingAccount: 'Creando cuenta..',
    registrationFailed: 'Error al crear la cuenta',
    oauthOpenBrowser: 'Complete el inicio de sesión en el navegador y vuelva aquí.',
    updatingTitle: 'Actualizando',
    updatingTo: 'Actualizando a la versión {v}...',
    updatingHint: 'La app se reinicia sola cuando la actualización esté instalada.',
    updateFailed: 'No se pudo actualizar ahora. Puede iniciar sesión normalmente.',
    updateCheckFailed: 'No se pudo comprobar las actualizaciones. Puede iniciar sesión normalmente.',
  },
};

export const LANGUAGES = ['en', 'pt', 'es'];
export const SSO_POLL_INTERVAL_MS = 2000;
export const SSO_MAX_POLLS = 120;
export const MIN_PASSWORD_LENGTH = 8;

export function textsFor(lang) {
  return LOGIN_TRANSLATIONS[lang] || LOGIN_TRANSLATIONS.en;
}

// The saved language when it is one of ours, else English.
export function pickLanguage(settings) {
  const lang = settings && typeof settings === 'object' ? settings.language : undefined;
  return LANGUAGES.includes(lang) ? lang : 'en';
}

export function nonEmptyText(value) {
  return typeof value === 'string' && value !== '' ? value : '';
}

// A service path on the base URL, with one trailing "/" of the base removed.
export function serviceUrl(base, path) {
  const root = base.endsWith('/') ? base.slice(0, -1) : base;
  return root + path;
}

// A link for the user's browser: a full http(s) link as it is, else a path on the service.
export function linkUrl(base, path) {
  if (path.startsWith('http')) return path;
  const root = base.endsWith('/') ? base.slice(0, -1) : base;
  return root + (path.startsWith('/') ? path : '/' + path);
}

// The service's reply body as an object; anything that is not a JSON object counts as {}.
export function readReplyObject(text) {
  try {
    const value = JSON.parse(text);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch (_) {
    return {};
  }
}

// The text of a failure: the bridge rejects with a text, fetch with an Error.
export function errorText(error, fallback) {
  if (typeof error === 'string') return error || fallback;
  if (error && typeof error.message === 'string' && error.message) return error.message;
  return fallback;
}

// Arguments of the `login` command; `version` is left out when there is none.
export function loginArgs(serverBaseUrl, username, password, version) {
  const args = { serverBaseUrl, username, password };
  if (typeof version === 'string' && version !== '') args.version = version;
  return args;
}

// What a `login` answer means for the page.
export function loginOutcome(answer) {
  const status = answer && typeof answer === 'object' ? answer.status : undefined;
  if (status === 'success') return { kind: 'success', sessionId: answer.session_id };
  if (status === 'outdated_version') {
    return { kind: 'outdated', message: nonEmptyText(answer.message), downloadUrl: nonEmptyText(answer.download_url) };
  }
  return { kind: 'refused', message: answer && typeof answer === 'object' ? nonEmptyText(answer.message) : '' };
}

// Title, message and link of the outdated-version box.
export function outdatedBox(outcome, texts) {
  return {
    title: texts.updateRequired,
    message: outcome.message || texts.updateRequired,
    linkText: texts.updateDownloadBtn,
    target: outcome.downloadUrl || '#',
  };
}

// The link target as an href: only http(s) links become real links.
export function safeHref(target) {
  return /^https?:\/\//i.test(target) ? target : '#';
}

// Initiate reply of a partner sign-on: signed in at once, on to the browser, or refused.
export function initiateOutcome(reply) {
  const sessionId = nonEmptyText(reply.session_id);
  if (reply.ok === true && reply.skipped_browser === true && sessionId) {
    return { kind: 'session', sessionId, username: nonEmptyText(reply.username) };
  }
  const authUrl = nonEmptyText(reply.auth_url);
  const state = nonEmptyText(reply.state);
  if (authUrl && state) return { kind: 'browser', authUrl, state };
  return { kind: 'refused', message: nonEmptyText(reply.error) || nonEmptyText(reply.message) };
}

// Poll reply of a partner sign-on: signed in, or not yet.
export function pollOutcome(reply) {
  const sessionId = nonEmptyText(reply.session_id);
  if (reply.ok === true && sessionId) return { kind: 'session', sessionId, username: nonEmptyText(reply.username) };
  return { kind: 'pending' };
}

export function registerOutcome(reply) {
  if (reply.success === true) return { kind: 'created' };
  return { kind: 'refused', message: nonEmptyText(reply.message) };
}

// The inline password hint shows while a typed password is too short.
export function passwordHintShown(password) {
  return password.length > 0 && password.length < MIN_PASSWORD_LENGTH;
}

// Polls the partner sign-on until it reports a session or the poll budget is spent. Each round
// waits `intervalMs` first, then polls once. A poll that fails at the network level counts against
// the budget like an unanswered one, so a passing outage does not end the sign-on and a lasting one
// ends it with the budget. Answers {kind:'session', ...} or {kind:'expired', polls, lastError}.
export async function pollPartnerSignOn({ poll, wait, intervalMs = SSO_POLL_INTERVAL_MS, maxPolls = SSO_MAX_POLLS }) {
  let lastError = null;
  for (let polls = 1; polls <= maxPolls; polls += 1) {
    await wait(intervalMs);
    try {
      const outcome = pollOutcome(await poll());
      if (outcome.kind === 'session') return { ...outcome, polls };
      lastError = null;
    } catch (error) {
      lastError = error;
    }
  }
  return { kind: 'expired', polls: maxPolls, lastError };
}
