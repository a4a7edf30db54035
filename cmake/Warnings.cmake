# Warning-clean is the rule for everything the project compiles.
function(vemu_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# The scene's numbers must come out the same with every compiler and target:
# no fused multiply-add, no fast-math shortcuts.
function(vemu_exact_float target)
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
endfunction()
