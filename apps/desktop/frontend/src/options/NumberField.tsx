// The one control with its own validation display. It keeps the typed text
// while the stored value is the one that text produced, so "8.50" stays as
// typed; a change of unit, or of the value from elsewhere, shows the
// formatted value again. Text that is not a number marks the field invalid
// and leaves the options at their last valid value.
import { useEffect, useId, useRef, useState } from "preact/hooks";
import type { OptionField, OptionIssue, Unit } from "../bindings";
import { mergeClasses, shortDecimal } from "../kit";
import { t } from "../i18n/messages";
import { useOptions } from "./binding";
import { formatInUnit, parseNumber, unitShortName, unitToPoints } from "./units";

/** The message a number field shows: its own invalid text first, then the check's first issue. */
export function issueMessage(field: OptionField, invalidFields: OptionField[], issues: OptionIssue[]): string | null {
  if (invalidFields.includes(field)) return t("options.issue.not_a_number");
  const issue = issues.find((i) => i.field === field);
  return issue === undefined ? null : t(`options.issue.${issue.code}`, issue.vars);
}

type Entry = { text: string; standsFor: string };

export type NumberFieldProps = {
  field: OptionField;
  label: string;
  pt: number;
  unit: Unit;
  onChange: (pt: number) => void;
};

export function NumberField({ field, label, pt, unit, onChange }: NumberFieldProps) {
  const binding = useOptions();
  const id = useId();
  const [entry, setEntry] = useState<Entry | null>(null);
  const formatted = formatInUnit(pt, unit);
  const text = entry !== null && entry.standsFor === `${formatted} ${unit}` ? entry.text : formatted;

  // Leaving the page (or becoming another field) never leaves an invalid mark behind.
  const report = useRef(binding.setFieldValid);
  report.current = binding.setFieldValid;
  useEffect(() => () => report.current(field, true), [field]);

  const onInput = (event: Event) => {
    const typed = (event.currentTarget as HTMLInputElement).value;
    const value = parseNumber(typed);
    binding.setFieldValid(field, value !== null);
    if (value === null) {
      setEntry({ text: typed, standsFor: `${formatted} ${unit}` });
      return;
    }
    setEntry({ text: typed, standsFor: `${shortDecimal(value)} ${unit}` });
    onChange(unitToPoints(value, unit));
  };

  const message = issueMessage(field, binding.invalidFields, binding.issues);
  const messageId = `${id}-message`;
  return (
    <div class="flex flex-col gap-1" data-field={field}>
      <label for={id} class="text-xs text-muted-foreground">
        {label}
      </label>
      <div class="flex items-center gap-1.5">
        <input
          id={id}
          type="text"
          inputMode="decimal"
          autoComplete="off"
          spellcheck={false}
          value={text}
          onInput={onInput}
          aria-invalid={message !== null ? true : undefined}
          aria-describedby={message !== null ? messageId : undefined}
          class={mergeClasses(
            "h-8 w-20 rounded-md border border-input bg-transparent px-2 text-sm tabular-nums shadow-xs outline-none",
            "focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50 disabled:opacity-50",
            "aria-invalid:border-destructive",
          )}
        />
        <span class="text-xs text-muted-foreground">{t(unitShortName(unit))}</span>
      </div>
      {message !== null && (
        <p id={messageId} class="border-l-2 border-highlight pl-2 text-xs text-foreground">
          {message}
        </p>
      )}
    </div>
  );
}
