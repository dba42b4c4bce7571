function main() {
    print("before");
    local b = Blob(2000000000);
    print("not reached");
}
