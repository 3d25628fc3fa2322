# shellcheck shell=sh
# Sanitizer settings for scripts/test-sanitize and scripts/test-fuzz, sourced
# from the repository's root. The suppressions need an absolute path: the
# tests run in folders of their own. The sanitizers split their options at
# spaces and colons, so the path is quoted (a checkout may be in "My games").
supp="$(pwd)/tests/sanitize"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=\"$supp/lsan.supp\":print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
