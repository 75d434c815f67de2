// The floor of the start-up bench: a program of ours that exits as soon as it has started.
int main() {
  return 0;
}
