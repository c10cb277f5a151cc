// A lint rule for the pages and the injected scripts: a failure is never dropped without a word.
// It reports a rejection handler, `.catch(handler)` or the second argument of `.then(ok, handler)`,
// a handler of an error event (`x.on('connect_error', handler)`, likewise `once`, `addListener` and
// `addEventListener`, for an event named with a literal ending in "error" or "failed"; and
// `x.onerror = handler`, likewise any `on...error` property), and a `catch` block, whose body does
// nothing (empty, or only a bare `return;`), unless a comment inside that body or after it on its
// last line says why the failure may be ignored. Such a failure is logged with `logFailure` or
// `pollFailureLog` of web/lib/diagnostics.mjs, or handled, instead.

const MESSAGE = 'a failure is dropped without a word: log it with logFailure (pollFailureLog for one that repeats), ' +
  'handle it, or say in a comment why it may be ignored';

// A block that does nothing: no statement, or only `return;`.
function doesNothing(block) {
  if (!block || block.type !== 'BlockStatement') return false;
  const statements = block.body.filter((statement) => statement.type !== 'EmptyStatement');
  return statements.length === 0 ||
    (statements.length === 1 && statements[0].type === 'ReturnStatement' && statements[0].argument === null);
}

function isFunction(node) {
  return node && (node.type === 'ArrowFunctionExpression' || node.type === 'FunctionExpression');
}

// The rejection handler a call hands over: `.catch(h)` or `.then(ok, h)`.
function rejectionHandler(call) {
  const callee = call.callee;
  if (callee.type !== 'MemberExpression' || callee.computed || callee.property.type !== 'Identifier') return null;
  if (callee.property.name === 'catch') return call.arguments[0] ?? null;
  if (callee.property.name === 'then') return call.arguments[1] ?? null;
  return null;
}

// An event that reports a failure: 'error', 'connect_error', 'messageerror', 'reconnect_failed'.
const ERROR_EVENT = /(error|failed)$/i;
const LISTENING_METHODS = new Set(['on', 'once', 'addListener', 'addEventListener']);

function literalText(node) {
  if (node && node.type === 'Literal' && typeof node.value === 'string') return node.value;
  if (node && node.type === 'TemplateLiteral' && node.expressions.length === 0) return node.quasis[0].value.cooked;
  return null;
}

// The handler a call hands over for an error event: `x.on('error', h)` and the like.
function errorEventHandler(call) {
  const callee = call.callee;
  if (callee.type !== 'MemberExpression' || callee.computed || callee.property.type !== 'Identifier') return null;
  if (!LISTENING_METHODS.has(callee.property.name)) return null;
  const event = literalText(call.arguments[0]);
  return event !== null && ERROR_EVENT.test(event) ? call.arguments[1] ?? null : null;
}

// Whether an assignment sets an error event's handler property: `x.onerror = h`.
function setsErrorHandler(assignment) {
  const target = assignment.left;
  return assignment.operator === '=' && target.type === 'MemberExpression' && !target.computed &&
    target.property.type === 'Identifier' && /^on\w*error$/i.test(target.property.name);
}

export const noSilentFailure = {
  meta: {
    type: 'problem',
    docs: { description: 'a failure is logged, handled or ignored with a reason, never dropped without a word' },
    schema: [],
    messages: { silent: MESSAGE },
  },
  create(context) {
    const sourceCode = context.sourceCode;
    // Whether a comment lies inside `body`, or after `end` on the line where `end` ends.
    const explained = (body, end) => {
      if (sourceCode.getCommentsInside(body).length > 0) return true;
      return sourceCode.getAllComments().some((comment) =>
        comment.range[0] >= end.range[1] && comment.loc.start.line === end.loc.end.line);
    };
    return {
      CallExpression(call) {
        const handler = rejectionHandler(call) ?? errorEventHandler(call);
        if (!isFunction(handler) || !doesNothing(handler.body)) return;
        if (!explained(handler.body, call)) context.report({ node: handler, messageId: 'silent' });
      },
      AssignmentExpression(assignment) {
        const handler = assignment.right;
        if (!setsErrorHandler(assignment) || !isFunction(handler) || !doesNothing(handler.body)) return;
        if (!explained(handler.body, assignment)) context.report({ node: handler, messageId: 'silent' });
      },
      CatchClause(clause) {
        if (doesNothing(clause.body) && !explained(clause.body, clause)) context.report({ node: clause, messageId: 'silent' });
      },
    };
  },
};

// The plugin that eslint.config.mjs loads as `tarvik`.
export const silentFailuresPlugin = { rules: { 'no-silent-failure': noSilentFailure } };
