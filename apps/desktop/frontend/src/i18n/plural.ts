// Plural forms chosen by the shipped plural-rules document.

export type PluralForm = "one" | "many" | "other";
type Condition = [string, string, number];
type Rule = { form: string; if: Condition[] };
export type PluralRules = Record<string, unknown>;

type Operands = { n: number | undefined; i: number; v: number; "i%1000000": number };

function operands(x: number): Operands {
  const abs = Math.abs(x);
  // The shortest decimal text of the value decides how many fraction digits it shows.
  const text = String(abs);
  let v = 0;
  if (!/e/i.test(text)) {
    const dot = text.indexOf(".");
    v = dot < 0 ? 0 : text.length - dot - 1;
  } else {
    const [mantissa = "", exp = "0"] = text.split(/e/i);
    const dot = mantissa.indexOf(".");
    const digits = dot < 0 ? 0 : mantissa.length - dot - 1;
    v = Math.max(0, digits - Number(exp));
  }
  const i = Math.trunc(abs);
  return { n: v === 0 ? i : undefined, i, v, "i%1000000": i % 1000000 };
}

function holds(ops: Operands, [operand, relation, number]: Condition): boolean {
  const value = Object.hasOwn(ops, operand) ? ops[operand as keyof Operands] : undefined;
  const equal = value !== undefined && value === number;
  return relation === "=" ? equal : !equal;
}

/** The form that `lang`'s rules give `x`; a language without rules, or a number no rule takes, is "other". */
export function pluralForm(rules: PluralRules, lang: string, x: number): string {
  const list = Object.hasOwn(rules, lang) ? rules[lang] : undefined;
  if (!Array.isArray(list) || !Number.isFinite(x)) return "other";
  const ops = operands(x);
  for (const rule of list as Rule[]) {
    if (rule.if.every((c) => holds(ops, c))) return rule.form;
  }
  return "other";
}
