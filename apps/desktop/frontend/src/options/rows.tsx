// The rows option sections are made of: a labelled choice, a labelled native
// select, a switch row. Choice labels come from `options.<field>.<value>`.
import type { ComponentChildren, JSX, Ref } from "preact";
import { useId } from "preact/hooks";
import { LabelledField, mergeClasses, SegmentedChoice, Switch, SwitchRow, type ChoiceOption } from "../kit";
import { t } from "../i18n/messages";
import { editField, isTriState, useOptions } from "./binding";

export const choiceLabel = (field: string, value: string | number): string =>
  t(`options.${field}.${String(value).toLowerCase()}`);

export function choicesOf<T extends string | number>(field: string, values: readonly T[]): ChoiceOption<T>[] {
  return values.map((value) => ({ value, label: choiceLabel(field, value) }));
}

export function ChoiceRow<T extends string | number>({
  label,
  value,
  options,
  onChange,
  children,
  className,
}: {
  label: string;
  value: T | null | undefined;
  options: ChoiceOption<T>[];
  onChange: (value: T) => void;
  children?: ComponentChildren;
  className?: string;
}) {
  const id = useId();
  return (
    <LabelledField label={label} id={id}>
      <SegmentedChoice label={label} value={value} options={options} onChange={onChange} className={className} />
      {children}
    </LabelledField>
  );
}

/** Numbers offered as text and turned back into numbers. */
export function NumberChoiceRow({
  field,
  values,
  value,
  onChange,
  children,
}: {
  field: string;
  values: readonly number[];
  value: number;
  onChange: (value: number) => void;
  children?: ComponentChildren;
}) {
  return (
    <ChoiceRow
      label={t(`options.${field}`)}
      value={String(value)}
      options={values.map((v) => ({ value: String(v), label: t(`options.${field}.${v}`) }))}
      onChange={(v) => onChange(Number(v))}
    >
      {children}
    </ChoiceRow>
  );
}

export const selectClasses = mergeClasses(
  "h-8 w-full min-w-0 rounded-md border border-input bg-background px-2 text-sm shadow-xs outline-none",
  "focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50 disabled:opacity-50",
);

export function SelectRow({
  label,
  children,
  selectRef,
  ...select
}: {
  label: string;
  children?: ComponentChildren;
  selectRef?: Ref<HTMLSelectElement>;
} & Omit<JSX.SelectHTMLAttributes<HTMLSelectElement>, "label" | "ref">) {
  const id = useId();
  return (
    <LabelledField label={label} id={id}>
      <select ref={selectRef} aria-labelledby={id} class={selectClasses} {...select}>
        {children}
      </select>
    </LabelledField>
  );
}

export function SwitchField({
  label,
  hint,
  checked,
  onChange,
  disabled,
}: {
  label: string;
  hint?: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
}) {
  const id = useId();
  const hintId = `${id}-hint`;
  return (
    <SwitchRow id={id} label={label} hint={hint === undefined ? undefined : { id: hintId, text: hint }}>
      <Switch
        checked={checked}
        onCheckedChange={onChange}
        disabled={disabled}
        aria-labelledby={id}
        aria-describedby={hint === undefined ? undefined : hintId}
      />
    </SwitchRow>
  );
}

export const MutedLine = ({ children }: { children?: ComponentChildren }) => (
  <p class="text-xs text-muted-foreground">{children}</p>
);

type AutoToggleKey = "page_numbers" | "line_numbers" | "pretty_json" | "pretty_xml";

/**
 * A three-way `Auto`/`On`/`Off` option: the choice itself in the tri-state
 * form; in a job window a switch showing what the file gets, which sets
 * `On` or `Off`.
 */
export function AutoToggleField({
  field,
  checked,
  hint,
  disabled,
}: {
  field: AutoToggleKey;
  checked: boolean;
  hint?: string;
  disabled?: boolean;
}) {
  const binding = useOptions();
  const label = t(`options.${field}`);
  if (isTriState(binding)) {
    return (
      <ChoiceRow
        label={label}
        value={binding.options[field]}
        options={choicesOf(field, ["Auto", "On", "Off"] as const)}
        onChange={(value) => editField(binding, field, value)}
      />
    );
  }
  return (
    <SwitchField
      label={label}
      hint={hint}
      checked={checked}
      disabled={disabled}
      onChange={(on) => editField(binding, field, on ? "On" : "Off")}
    />
  );
}

export function CodeThemeRow() {
  const binding = useOptions();
  return (
    <ChoiceRow
      label={t("options.code_theme")}
      value={binding.options.code_theme}
      options={choicesOf("code_theme", ["Color", "Grayscale", "None"] as const)}
      onChange={(value) => editField(binding, "code_theme", value)}
    />
  );
}
