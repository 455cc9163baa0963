# Two targets for a new user on a fresh Debian machine; both install what is
# missing first (apt-get, with sudo when not root).
#   make demo   build, install into ./stage, run the ACL manager twice on a sample server data directory
#   make test   build and run every test
#   make test-sanitized   the same under AddressSanitizer and UBSan (build-sanitized),
#                         then short libFuzzer runs of the fuzz targets (build-fuzz, clang)
#   make deb    a Release build with Debian's hardening flags (build-deb), packaged as
#               talvorin_<version>_<arch>.deb in this directory
#   make deb-check  make deb, then lintian, then the package unpacked into a scratch
#               root and the demo run against it (packaging/check-deb.sh)
BUILD ?= $(CURDIR)/build
SANITIZED_BUILD ?= $(CURDIR)/build-sanitized
FUZZ_BUILD ?= $(CURDIR)/build-fuzz
DEB_BUILD ?= $(CURDIR)/build-deb
PREFIX ?= $(CURDIR)/stage
DEMO_DATA ?= $(CURDIR)/demo-data
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings fail the test builds only (TALVORIN_WERROR); demo and user builds keep going.
WERROR ?= OFF
test test-sanitized deb-check: WERROR = ON
PACKAGES = regina-rexx libregina3-dev libsqlite3-dev zlib1g-dev libsodium-dev pkg-config binutils cmake make g++ googletest libgtest-dev libgmock-dev \
           clang libclang-rt-14-dev dpkg-dev lintian go-md2man jq chromium libgumbo-dev libmd4c-dev libmd4c-html0-dev libzip-dev libxml2-dev

.PHONY: demo test test-sanitized deb deb-check setup build install clean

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
	$(PREFIX)/bin/talvorin-aclreport --data $(DEMO_DATA) --html $(DEMO_DATA)/acl-report.html
	@echo "ACL report page of the demo server: $(DEMO_DATA)/acl-report.html"

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-sanitized: setup
	cmake -S . -B $(SANITIZED_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVORIN_SANITIZE=ON -DTALVORIN_WERROR=$(WERROR)
	cmake --build $(SANITIZED_BUILD) -j$(JOBS)
	ctest --test-dir $(SANITIZED_BUILD) --output-on-failure -j$(JOBS)
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVORIN_SANITIZE=ON -DTALVORIN_FUZZ=ON -DTALVORIN_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_targets
	ctest --test-dir $(FUZZ_BUILD) -R '^fuzz/' --output-on-failure -j$(JOBS)

# The package's build: Release, Debian's hardening flags (dpkg-buildflags:
# -O2 and Release's -O3, _FORTIFY_SOURCE, stack protector, format security,
# relro, bind-now), installed into /usr without a run-time search path.
DEB_FLAGS = $$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)
deb: setup
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTALVORIN_BENCH=OFF -DTALVORIN_WERROR=$(WERROR) \
	  -DTALVORIN_INSTALL_RPATH= \
	  -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$(DEB_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(DEB_BUILD) -j$(JOBS)
	rm -f $(DEB_BUILD)/talvorin_*.deb
	cd $(DEB_BUILD) && cpack -G DEB
	cp $(DEB_BUILD)/talvorin_*.deb $(CURDIR)/

deb-check: deb
	lintian --fail-on error $(CURDIR)/talvorin_*.deb
	packaging/check-deb.sh $(CURDIR)/talvorin_*.deb

clean:
	rm -rf $(BUILD) $(SANITIZED_BUILD) $(FUZZ_BUILD) $(DEB_BUILD) $(PREFIX) $(DEMO_DATA) talvorin_*.deb
