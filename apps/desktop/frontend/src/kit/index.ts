// The page's own small kit, shared by every screen.
export { mergeClasses, type ClassValue } from "./mergeClasses";
export { Button, buttonClasses, type ButtonProps, type ButtonSize, type ButtonVariant } from "./Button";
export {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  DIALOG_CLOSE_MS,
  type AlertDialogProps,
} from "./AlertDialog";
export { AppNameMark, AppTitle, Logo, LOGO_SRC, splitAppName } from "./AppName";
export { SegmentedChoice, stepChoice, type ChoiceOption, type ChoiceValue, type SegmentedChoiceProps } from "./SegmentedChoice";
export { Tooltip, TOOLTIP_DELAY_MS, TOOLTIP_OFFSET_PX, type TooltipProps } from "./Tooltip";
export { Spinner } from "./Spinner";
export { AlertLine } from "./AlertLine";
export { DetailDisclosure, ErrorCard, errorSentence } from "./ErrorCard";
export { LabelledField, OptionSection, Switch, SwitchRow, TextInput, type SwitchProps, type TextInputProps } from "./fields";
export { formatSizeRow, shortDecimal } from "./formatSizeRow";
export { useAction, useAttempts, useQuery, type Action, type Attempts, type QueryDefinition } from "./queries";
