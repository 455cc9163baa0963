# Two targets for a new user on a fresh Debian machine; both install what is
# missing first (apt-get, with sudo when not root).
#   make demo   build, install into ./stage, run the ACL manager twice on a sample server data directory
#   make test   build and run every test
#   make test-sanitized   the same under AddressSanitizer and UBSan (build-sanitized),
#                         then short libFuzzer runs of the fuzz targets (build-fuzz, clang)
BUILD ?= $(CURDIR)/build
SANITIZED_BUILD ?= $(CURDIR)/build-sanitized
FUZZ_BUILD ?= $(CURDIR)/build-fuzz
PREFIX ?= $(CURDIR)/stage
DEMO_DATA ?= $(CURDIR)/demo-data
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings fail the test builds only (TALVORIN_WERROR); demo and user builds keep going.
WERROR ?= OFF
test test-sanitized: WERROR = ON
PACKAGES = regina-rexx libregina3-dev libsqlite3-dev zlib1g-dev libsodium-dev pkg-config binutils cmake make g++ googletest libgtest-dev libgmock-dev \
           clang libclang-rt-14-dev chromium libgumbo-dev libmd4c-dev libmd4c-html0-dev libzip-dev libxml2-dev

.PHONY: demo test test-sanitized setup build install clean

setup:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  sudo=""; [ "$$(id -u)" -ne 0 ] && sudo=sudo; \
	  $$sudo apt-get update -qq && $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVORIN_WERROR=$(WERROR)
	cmake --build $(BUILD) -j$(JOBS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

demo: install
	rm -rf $(DEMO_DATA) && mkdir -p $(DEMO_DATA)
	cd $(DEMO_DATA) && env -u NOTES_INI NOTES_DATA=$(DEMO_DATA) LD_LIBRARY_PATH=$(PREFIX)/lib PATH=$(PREFIX)/bin:$$PATH \
	  regina $(CURDIR)/aclmanager/demo.rexx $(PREFIX)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-sanitized: setup
	cmake -S . -B $(SANITIZED_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVORIN_SANITIZE=ON -DTALVORIN_WERROR=$(WERROR)
	cmake --build $(SANITIZED_BUILD) -j$(JOBS)
	ctest --test-dir $(SANITIZED_BUILD) --output-on-failure -j$(JOBS)
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVORIN_SANITIZE=ON -DTALVORIN_FUZZ=ON -DTALVORIN_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_targets
	ctest --test-dir $(FUZZ_BUILD) -R '^fuzz/' --output-on-failure -j$(JOBS)

clean:
	rm -rf $(BUILD) $(SANITIZED_BUILD) $(FUZZ_BUILD) $(PREFIX) $(DEMO_DATA)
