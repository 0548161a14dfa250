# The example board of the repository, as `make demo` runs it.
cp -r "$(dirname "$0")/../../../examples/board/." .
